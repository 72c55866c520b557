#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The files of one model revision on the hub, in download order, each with
// its exact size and the hash that verifies it.
struct ModelManifest {
    struct File {
        QString name;
        qint64 size = 0;
        std::optional<QString> sha256;
        std::optional<QString> gitHash;

        friend bool operator==(const File &, const File &) = default;
    };

    // The file in the model folder that records a fully verified revision.
    static constexpr char markerName[] = "verified-revision";

    QString repository;
    QString revision;
    QList<File> files;

    // The manifest built into the program.
    static const ModelManifest &builtIn();

    // Decodes the JSON form ({"repository", "revision", "files": [{"name",
    // "size", "sha256", "gitHash"}]}). Throws VelmoraError::engine naming the
    // fault when the text is not a manifest or names something unsafe: the
    // repository must be owner/name, the revision a full commit identifier and
    // every file name a plain relative path, so that no name can reach outside
    // the model folder or change the download address. Every file needs a
    // hash, appears once and is not named like the marker.
    static ModelManifest fromJson(const QByteArray &json);
    QByteArray toJson() const;

    qint64 totalSize() const;
    // The part of the repository after the owner: the model folder's name.
    QString repositoryName() const;

    friend bool operator==(const ModelManifest &, const ModelManifest &) = default;
};
