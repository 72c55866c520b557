/*
 * Picks the model the program runs: when the environment variable names a file, that manifest is
 * read and parsed, otherwise the built-in manifest is used, and the model folder is then derived
 * from the manifest. A bad file throws an engine error naming both the variable and the path.
 */
#include "ActiveModel.h"

#include "state/VelmoraError.h"

#include <QFile>
#include <QStandardPaths>

namespace {

constexpr char manifestVariable[] = "VELMORA_MODEL_MANIFEST";

ModelManifest readManifestFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw VelmoraError::engine(QStringLiteral("%1: cannot read \"%2\": %3")
                                       .arg(QLatin1String(manifestVariable), path, file.errorString()));
    // A parse failure is rethrown with the variable and the path put in front of its own
    // description, so the message shows which manifest was bad.
    try {
        return ModelManifest::fromJson(file.readAll());
    } catch (const VelmoraError &error) {
        throw VelmoraError::engine(QStringLiteral("%1 (\"%2\"): %3")
                                       .arg(QLatin1String(manifestVariable), path, error.description()));
    }
}

} // namespace

ActiveModel ActiveModel::current()
{
    const QString path = qEnvironmentVariable(manifestVariable);
    ModelManifest manifest = path.isEmpty() ? ModelManifest::builtIn() : readManifestFile(path);
    QString directory = directoryFor(manifest);
    return ActiveModel{std::move(manifest), std::move(directory)};
}

QString ActiveModel::directoryFor(const ModelManifest &manifest)
{
    const QStringList dataFolders = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    // When the platform lists no shared data folders, the writable data location is used instead.
    const QString base = dataFolders.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                                               : dataFolders.first();
    return base + QStringLiteral("/Velmora/Models/") + manifest.repositoryName();
}
