#include "model/ModelManifest.h"
#include "state/VelmoraError.h"

#include <QSet>

#include <cstdlib>

// Any manifest text either decodes to files the preparation can finish with
// — plain relative names, each once, none the marker's, each with a hash, a
// total size a qint64 holds — that survive a round trip, or is refused with
// VelmoraError.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray json(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const ModelManifest manifest = ModelManifest::fromJson(json);
        QSet<QString> names;
        for (const ModelManifest::File &file : manifest.files) {
            const QStringList parts = file.name.split(QLatin1Char('/'));
            if (parts.contains(QString()) || parts.contains(QLatin1String("..")) || parts.contains(QLatin1String("."))
                || file.name == QLatin1String(ModelManifest::markerName) || names.contains(file.name)
                || (!file.sha256 && !file.gitHash) || file.size < 0)
                std::abort();
            names.insert(file.name);
        }
        if (manifest.totalSize() < 0 || !(ModelManifest::fromJson(manifest.toJson()) == manifest))
            std::abort();
    } catch (const VelmoraError &) {
    }
    return 0;
}
