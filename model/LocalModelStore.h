#pragma once

#include "model/ModelDownloader.h"
#include "model/ModelManifest.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <stop_token>

class QNetworkAccessManager;

// Puts a model's files in place and keeps them verified. One preparation at
// a time fills a folder, across processes (ModelFolderLock).
//
// Files in the model folder, besides the model files and the marker
// "verified-revision" (VerificationMarker):
//   <name>.incoming  the bytes of a running or interrupted transfer; renamed
//                    to <name>.download when the transfer completes, removed
//                    when a transfer fails in a way that cannot be continued,
//                    replaced when a transfer starts over, removed on commit.
//   <name>.resume    the resume record of an interrupted transfer (see
//                    ResumeRecord); kept across failures, cancellations and
//                    restarts of the program until the file is in place or
//                    the transfer starts over.
//   <name>.download  a complete transfer awaiting verification; kept only
//                    until the next fetch of that file, which puts it in
//                    place when it verifies and removes it otherwise.
// After a successful preparation only the model files and the marker remain.
class LocalModelStore {
public:
    using Progress = std::function<void(double)>;

    // The active model (see ActiveModel): its folder, manifest, revision and
    // the sum of its file sizes.
    static QString directory();
    static ModelManifest manifest();
    static QString revision();
    static qint64 downloadSize();

    // Makes `directory` hold the verified files of `manifest`, fetching
    // missing or damaged ones from the hub; `progress` gets the overall
    // fraction done on the main thread. A file whose stamp differs from the
    // marker's is hashed again; when every stamp is as recorded nothing is
    // read and nothing is reported. Waits while another process prepares
    // the same folder. Returns `directory`.
    static QCoro::Task<QString> prepare(QString directory, ModelManifest manifest, Progress progress,
                                        std::stop_token stop, TransferLimits limits = {});

    // Forgets the active model's verification, so the next preparation
    // hashes every file again.
    static void invalidateVerification();

    // Hashes every file of `manifest` in `directory`, on a worker thread;
    // false as soon as one does not match.
    static QCoro::Task<bool> verify(QString directory, ModelManifest manifest, std::stop_token stop);

    // Hashes the file on a worker thread and compares size and digest.
    static QCoro::Task<bool> validFile(QString path, ModelManifest::File file, std::stop_token stop);

    static QCoro::Task<> fetch(ModelManifest::File file, QString source, QString target, QNetworkAccessManager &network,
                               std::function<void(qint64)> progress, std::stop_token stop,
                               ModelDownloader::Limits limits);

    static void commit(const QString &temporary, const QString &destination, const QString &resumePath);
};
