#include "ModelHub.h"

#include "state/VelmoraError.h"

#include <QUrl>

QString ModelHub::baseAddress()
{
    const QString configured = qEnvironmentVariable("VELMORA_HUB_URL");
    if (configured.isEmpty())
        return QStringLiteral("https://huggingface.co/");
    const QUrl url(configured, QUrl::StrictMode);
    const bool web = url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
    if (!url.isValid() || !web || url.host().isEmpty() || !configured.endsWith(QLatin1Char('/')) || url.hasQuery()
        || url.hasFragment())
        throw VelmoraError::engine(QStringLiteral("VELMORA_HUB_URL \"%1\" must be an http or https address ending with \"/\"")
                                       .arg(configured));
    return configured;
}

QString ModelHub::fileAddress(const QString &base, const ModelManifest &manifest, const QString &name)
{
    return base + manifest.repository + QStringLiteral("/resolve/") + manifest.revision + QLatin1Char('/') + name;
}
