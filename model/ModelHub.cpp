/*
 * Decides where model files are fetched from and which addresses may serve them. baseAddress reads
 * the override variable and checks it with isTrustedAddress, the same rule applied to redirects.
 * fileAddress appends the hub path layout to that base.
 */
#include "ModelHub.h"

#include "state/VelmoraError.h"

#include <QHostAddress>
#include <QUrl>

QString ModelHub::baseAddress()
{
    const QString configured = qEnvironmentVariable("VELMORA_HUB_URL");
    if (configured.isEmpty())
        return QStringLiteral("https://huggingface.co/");
    const QUrl url(configured, QUrl::StrictMode);
    if (!url.isValid() || !isTrustedAddress(url) || !configured.endsWith(QLatin1Char('/')) || url.hasQuery()
        || url.hasFragment())
        throw VelmoraError::engine(
            QStringLiteral("VELMORA_HUB_URL \"%1\" must be an https address, or http on this machine, ending with \"/\"")
                .arg(configured));
    return configured;
}

QString ModelHub::fileAddress(const QString &base, const ModelManifest &manifest, const QString &name)
{
    return base + manifest.repository + QStringLiteral("/resolve/") + manifest.revision + QLatin1Char('/') + name;
}

bool ModelHub::isLoopbackHost(const QString &host)
{
    const QHostAddress address(host);
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || (!address.isNull() && address.isLoopback());
}

bool ModelHub::isTrustedAddress(const QUrl &url)
{
    // An address without a host is refused whatever its scheme.
    if (url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && isLoopbackHost(url.host());
}
