#include "LocalModelStore.h"

#include "async/BackgroundWork.h"
#include "async/Cancellation.h"
#include "model/ActiveModel.h"
#include "model/FileDigest.h"
#include "model/ModelDownloadIssue.h"
#include "model/ModelFolderLock.h"
#include "model/ModelHub.h"
#include "model/VerificationMarker.h"
#include "platform/AtomicWrite.h"
#include "platform/FileError.h"
#include "platform/RegularFile.h"
#include "platform/SystemClock.h"
#include "state/VelmoraError.h"

#include <QFileInfo>
#include <QNetworkAccessManager>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool exists(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

void removeIgnoringErrors(const QString &path) { ::unlink(QFile::encodeName(path).constData()); }

// Removes a file or an empty folder; a failure is thrown.
void removeItem(const QString &path)
{
    std::error_code error;
    std::filesystem::remove(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    if (error)
        throw FileError(QStringLiteral("remove"), path, error.value());
}

void moveItem(const QString &from, const QString &to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw FileError(QStringLiteral("move"), from, errno);
}

std::optional<ResumeRecord> readResumeRecord(const QString &path)
{
    try {
        return ResumeRecord::fromJson(RegularFile::read(path));
    } catch (const FileError &) {
        return std::nullopt;
    }
}

void createDirectory(const QString &path)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    if (error)
        throw FileError(QStringLiteral("create folder"), path, error.value());
}

QString markerPath(const QString &directory)
{
    return directory + QLatin1Char('/') + QLatin1String(ModelManifest::markerName);
}

// The marker when it is one for `revision`.
std::optional<VerificationMarker> readMarker(const QString &directory, const QString &revision)
{
    std::optional<VerificationMarker> marker = VerificationMarker::read(markerPath(directory));
    if (marker && marker->revision != revision)
        marker.reset();
    return marker;
}

// Writes the marker again, a few milliseconds on, until the file times have
// moved past every stamp, so that the next start can trust them all.
QCoro::Task<> writeMarker(const QString &directory, const VerificationMarker &marker, std::stop_token stop)
{
    SystemClock clock;
    for (int attempt = 0;; ++attempt) {
        writeAtomically(markerPath(directory), marker.toBytes());
        const std::optional<VerificationMarker::Stamp> written = VerificationMarker::Stamp::of(markerPath(directory));
        if (attempt == 10 || (written && marker.isNewerThanItsStamps(written->changed)))
            co_return;
        const bool slept = co_await clock.sleep(VelmoraClock::Offset::milliseconds(5), stop);
        if (!slept)
            co_return;
    }
}

} // namespace

QString LocalModelStore::directory() { return ActiveModel::current().directory; }

ModelManifest LocalModelStore::manifest() { return ActiveModel::current().manifest; }

QString LocalModelStore::revision() { return manifest().revision; }

qint64 LocalModelStore::downloadSize() { return manifest().totalSize(); }

QCoro::Task<QString> LocalModelStore::prepare(QString directory, ModelManifest manifest, Progress progress,
                                              std::stop_token stop, ModelDownloader::Limits limits)
{
    createDirectory(directory);
    // Named first: GCC 12 mishandles temporaries inside co_await expressions.
    auto locking = ModelFolderLock::acquire(directory, stop);
    const ModelFolderLock lock = co_await std::move(locking);
    // Files whose stamps are as recorded are as verified; any other is hashed.
    const std::optional<VerificationMarker> marker = readMarker(directory, manifest.revision);
    const auto vouchedFor = [&](const ModelManifest::File &file) {
        return marker && marker->vouchesFor(directory, file.name)
            && marker->stamps.value(file.name).size == file.size;
    };
    if (std::all_of(manifest.files.begin(), manifest.files.end(), vouchedFor))
        co_return directory;

    // Owned by this preparation; destroying it ends every transfer, also
    // when an error or a cancellation leaves early.
    auto network = std::make_unique<QNetworkAccessManager>();
    network->setAutoDeleteReplies(false);
    const QString hub = ModelHub::baseAddress();
    const qint64 total = manifest.totalSize();
    const auto overall = [total](qint64 done) { return total > 0 ? double(done) / double(total) : 1.0; };
    qint64 completed = 0;
    VerificationMarker verified{manifest.revision, {}};

    for (const ModelManifest::File &file : manifest.files) {
        checkCancellation(stop);
        const QString target = directory + QLatin1Char('/') + file.name;
        // Taken before the hash: a file written to while it was hashed must
        // not be vouched for by a stamp taken afterwards.
        std::optional<VerificationMarker::Stamp> stamp = VerificationMarker::Stamp::of(target);
        bool inPlace = vouchedFor(file);
        if (!inPlace) {
            // GCC 12 mishandles temporaries around co_await in conditions and
            // calls, so every awaited result is named first.
            const bool valid = co_await validFile(target, file, stop);
            inPlace = valid;
        }
        if (!inPlace) {
            // Names may hold folders (other manifests); they stay inside the model folder.
            createDirectory(QFileInfo(target).absolutePath());
            const qint64 startOfFile = completed;
            const qint64 size = file.size;
            // Transfer reports already arrive on the main thread, in order.
            auto reporter = [&progress, overall, startOfFile, size](qint64 received) {
                const double fileFraction = ModelDownloader::fraction(received, size);
                progress(overall(qint64(fileFraction * double(size)) + startOfFile));
            };
            const QString source = ModelHub::fileAddress(hub, manifest, file.name);
            std::function<void(qint64)> fileProgress = reporter;
            co_await fetch(file, source, target, *network, fileProgress, stop, limits);
            stamp = VerificationMarker::Stamp::of(target);
        }
        if (stamp)
            verified.stamps.insert(file.name, *stamp);
        completed += file.size;
        progress(overall(completed));
    }

    co_await writeMarker(directory, verified, stop);
    co_return directory;
}

void LocalModelStore::invalidateVerification()
{
    try {
        removeIgnoringErrors(markerPath(directory()));
    } catch (...) {
    }
}

QCoro::Task<bool> LocalModelStore::verify(QString directory, ModelManifest manifest, std::stop_token stop)
{
    for (const ModelManifest::File &file : manifest.files) {
        // Named first: GCC 12 mishandles temporaries inside co_await expressions.
        QCoro::Task<bool> checking = validFile(directory + QLatin1Char('/') + file.name, file, stop);
        const bool valid = co_await std::move(checking);
        if (!valid)
            co_return false;
    }
    co_return true;
}

QCoro::Task<bool> LocalModelStore::validFile(QString path, ModelManifest::File file, std::stop_token stop)
{
    // Waited for without the stop token: the worker itself stops at the next
    // chunk, and the file is closed before the cancellation is thrown.
    auto check = [path, file, stop]() -> bool {
        struct stat status {};
        if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size != file.size)
            return false;
        if (!file.sha256 && !file.gitHash)
            return false;
        const auto algorithm = file.sha256 ? FileDigest::Algorithm::sha256 : FileDigest::Algorithm::gitBlobSha1;
        const std::optional<QString> digest = FileDigest::compute(path, algorithm, stop);
        return digest && *digest == (file.sha256 ? *file.sha256 : *file.gitHash);
    };
    const bool valid = co_await runInBackground(std::move(check));
    co_return valid;
}

QCoro::Task<> LocalModelStore::fetch(ModelManifest::File file, QString source, QString target,
                                     QNetworkAccessManager &network, std::function<void(qint64)> progress,
                                     std::stop_token stop, ModelDownloader::Limits limits)
{
    const QString resumePath = target + QStringLiteral(".resume");
    const QString partial = target + QStringLiteral(".download");
    const QString incoming = target + QStringLiteral(".incoming");

    const bool partialVerifies = co_await validFile(partial, file, stop);
    if (partialVerifies) {
        commit(partial, target, resumePath);
        co_return;
    }
    if (exists(partial))
        removeItem(partial);

    std::optional<ResumeRecord> resumeData = readResumeRecord(resumePath);
    const QNetworkRequest request = ModelDownloader::request(source);
    // Written before the body arrives, so that the bytes on disk can be
    // continued whatever ends the process.
    bool recordedThisAttempt = false;
    const auto keepResumable = [resumePath, &recordedThisAttempt](const ResumeRecord &record) {
        recordedThisAttempt = true;
        try {
            writeAtomically(resumePath, record.toJson());
        } catch (const FileError &) {
        }
    };
    const ModelDownloader::Reports reports{progress, keepResumable};

    for (;;) {
        const bool resumed = resumeData.has_value();
        recordedThisAttempt = false;
        std::exception_ptr error;
        try {
            const ModelDownloader::Response response =
                co_await ModelDownloader::download(network, request, incoming, file.size, resumeData, reports, stop, limits);
            if (response.statusCode < 200 || response.statusCode > 299)
                throw ModelDownloadIssue::server();
            try {
                moveItem(response.location, partial);
            } catch (...) {
                removeIgnoringErrors(response.location);
                throw;
            }
            // The record described the bytes that are now the partial file.
            removeIgnoringErrors(resumePath);
            const bool transferVerifies = co_await validFile(partial, file, stop);
            if (transferVerifies) {
                checkCancellation(stop);
                commit(partial, target, resumePath);
                co_return;
            }
            removeIgnoringErrors(partial);
            throw ModelDownloadIssue::integrity();
        } catch (...) {
            error = std::current_exception();
        }

        bool hasNewResumeData = false;
        try {
            std::rethrow_exception(error);
        } catch (const ModelDownloader::Interrupted &interrupted) {
            keepResumable(interrupted.resumeData());
            resumeData = interrupted.resumeData();
            hasNewResumeData = true;
            error = interrupted.error();
        } catch (...) {
            // The bytes of this attempt's answer went with the failure.
            if (recordedThisAttempt)
                removeIgnoringErrors(resumePath);
        }

        checkCancellation(stop);
        if (resumed && ModelDownloadIssue::shouldRestart(error, hasNewResumeData)) {
            removeIgnoringErrors(resumePath);
            resumeData.reset();
            continue;
        }
        throw VelmoraError::engine(ModelDownloadIssue::message(error));
    }
}

void LocalModelStore::commit(const QString &temporary, const QString &destination, const QString &resumePath)
{
    if (exists(destination))
        removeItem(destination);
    moveItem(temporary, destination);
    removeIgnoringErrors(resumePath);
    // Bytes of an older interrupted transfer whose file is now in place.
    removeIgnoringErrors(destination + QStringLiteral(".incoming"));
}
