/*
 * Drives one HTTP transfer of a single file into a bytes file on disk and settles one completion
 * with its result. prepare() checks a resume record against the file and then adds Range and
 * If-Range headers, marks the file complete, or deletes the stale file. start() sends the request
 * and arms the timers. The first body data leads to receiveResponseStart(), which classifies the
 * answer, checks lengths and opens the file; later data goes straight to writeBytes(). Every
 * ending passes through stopTransfer(), which records an Ending, and onFinished() turns it into a
 * resolved response or, through fail(), an error that may carry a resume record.
 */
#include "DownloadControl.h"

#include "model/ModelDownloadIssue.h"
#include "model/ModelHub.h"
#include "model/NetworkFailure.h"
#include "model/TransferAnswer.h"
#include "model/TransferError.h"
#include "platform/FileError.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Limits both the reply's buffer and how much of an ended answer's body is read and thrown away
// before the reply is aborted.
constexpr qint64 readAhead = 1024 * 1024;

// A failed file operation's detail: the file and the system's words.
QString fileDetail(const QString &path, int error)
{
    return QStringLiteral("\"%1\": %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

DownloadControl::DownloadControl(QString bytesFile, qint64 size, std::optional<ResumeRecord> resumeData,
                                 ModelDownloader::Reports reports, ModelDownloader::Limits limits)
    : m_bytesFile(std::move(bytesFile)), m_size(size), m_resumeData(std::move(resumeData)),
      m_reports(std::move(reports)), m_limits(limits)
{
    // The silence and whole-transfer timers fire once and share one handler; the slow-transfer
    // timer repeats, so every window is checked.
    m_silenceTimer.setSingleShot(true);
    m_wholeTimer.setSingleShot(true);
    connect(&m_silenceTimer, &QTimer::timeout, this, &DownloadControl::onTimeLimit);
    connect(&m_wholeTimer, &QTimer::timeout, this, &DownloadControl::onTimeLimit);
    connect(&m_slowTimer, &QTimer::timeout, this, &DownloadControl::onSlowWindow);
}

DownloadControl::~DownloadControl()
{
    // Disconnecting first keeps abort() from calling back into this object while it is being
    // destroyed.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    closeBytesFile();
}

void DownloadControl::prepare(QNetworkRequest &request)
{
    m_address = request.url().toString();
    if (m_resumeData) {
        const ResumeRecord &record = *m_resumeData;
        struct stat status {};
        // The record is used only when it names this address and file, the file is regular and
        // non-empty, holds at least the recorded bytes and no more than the expected size, and any
        // recorded total equals that size.
        const bool fits = record.address == m_address && record.bytesFile == m_bytesFile
            && ::stat(QFile::encodeName(m_bytesFile).constData(), &status) == 0 && S_ISREG(status.st_mode)
            && status.st_size > 0 && status.st_size >= record.bytesReceived && status.st_size <= m_size
            && (!record.totalSize || *record.totalSize == m_size);
        if (fits) {
            // The file is the truth: a process that was killed wrote bytes
            // after its last record, and If-Range guards against a changed
            // file.
            m_held = status.st_size;
            m_validator = record.validator;
            m_total = record.totalSize;
            // E.g. a 900-byte file with a recorded total of 900 needs no request; start() resolves
            // with it at once.
            if (m_total && m_held == *m_total) {
                m_complete = true;
                return;
            }
            // With 300 bytes held the header is "bytes=300-".
            request.setRawHeader("Range", "bytes=" + QByteArray::number(m_held) + '-');
            request.setRawHeader("If-Range", record.validator.toLatin1());
            return;
        }
        // A record that does not fit is forgotten and the old bytes file is removed; a file that
        // does not exist is not an error.
        m_resumeData.reset();
    }
    if (::unlink(QFile::encodeName(m_bytesFile).constData()) != 0 && errno != ENOENT)
        throw TransferError(TransferError::Code::cannotRemoveFile,
                            QStringLiteral("cannot remove ") + fileDetail(m_bytesFile, errno));
}

void DownloadControl::start(QNetworkAccessManager &network, const QNetworkRequest &request)
{
    // Reports status 206 without making any network request.
    if (m_complete) {
        m_outcome.resolve(ModelDownloader::Response{m_bytesFile, 206});
        return;
    }
    m_reply = network.get(request);
    // Bytes wait in the network thread only up to this, so the server is
    // held back rather than read ahead of the disk, and a stop leaves little
    // behind.
    m_reply->setReadBufferSize(readAhead);
    connect(m_reply, &QNetworkReply::readyRead, this, &DownloadControl::receiveBody);
    connect(m_reply, &QNetworkReply::finished, this, &DownloadControl::onFinished);
    connect(m_reply, &QNetworkReply::redirected, this, &DownloadControl::onRedirect);
    // After a connection closed early Qt may send the request again by itself
    // and deliver that second answer through the same reply; appending it
    // would corrupt the file, so the first answer ends as an interruption.
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
        if (m_responseSeen)
            stopTransfer(Ending::failed,
                         std::make_exception_ptr(TransferError(TransferError::Code::networkConnectionLost,
                                                               QStringLiteral("the answer started over"))));
    });
    // The slow window is measured from the bytes already held, so resumed bytes do not count as
    // new progress.
    m_silenceTimer.start(m_limits.silence);
    m_wholeTimer.start(m_limits.whole);
    m_receivedAtWindowStart = m_held;
    m_slowTimer.start(m_limits.window);
}

void DownloadControl::onRedirect(const QUrl &target)
{
    // Each redirect target must pass the hub's address check before the redirect is allowed; an
    // accepted one restarts the silence timer.
    if (!ModelHub::isTrustedAddress(target)) {
        stopTransfer(Ending::failed,
                     std::make_exception_ptr(TransferError(TransferError::Code::badServerResponse,
                                                           QStringLiteral("redirected to ") + target.toString())));
        return;
    }
    m_silenceTimer.start();
    emit m_reply->redirectAllowed();
}

void DownloadControl::cancel()
{
    // A cancel after the outcome is settled changes nothing.
    if (m_outcome.isDone())
        return;
    stopTransfer(Ending::cancelled);
}

void DownloadControl::stopTransfer(Ending ending, std::exception_ptr error)
{
    // Only the first ending counts; a later one, such as a time-out after a cancellation, is
    // ignored.
    if (m_ending != Ending::none || m_outcome.isDone())
        return;
    m_ending = ending;
    m_endingError = std::move(error);
    // An error status ends by itself (aborting it makes Qt complain on
    // standard error); its body is read and dropped meanwhile.
    if (ending == Ending::answered)
        return;
    // abort() finishes the reply at once; onFinished settles the outcome.
    if (m_reply && !m_reply->isFinished())
        m_reply->abort();
}

// In every other case, whichever timer fired, the transfer ends as timedOut.
void DownloadControl::onTimeLimit()
{
    // An error answer whose body stalls is still just that answer.
    if (m_ending == Ending::answered && m_reply && !m_reply->isFinished())
        m_reply->abort();
    else
        stopTransfer(Ending::timedOut);
}

void DownloadControl::onSlowWindow()
{
    const qint64 received = m_held + m_written;
    // E.g. a floor of 50000 and a window count of 10000 require 500000 new bytes within the
    // window.
    const qint64 floor = m_limits.floor * m_limits.window.count() / 1000;
    // Once an ending is recorded, no window times out; the baseline still moves on.
    if (m_ending == Ending::none && received - m_receivedAtWindowStart < floor) {
        stopTransfer(Ending::timedOut);
        return;
    }
    m_receivedAtWindowStart = received;
}

bool DownloadControl::lengthFits() const
{
    // The announced body must fill the file exactly from the held bytes: 300 held plus an
    // announced 700 fits a 1000-byte file, and an unknown length (-1) passes here and is bounded
    // as bytes arrive.
    if (m_total && *m_total != m_size)
        return false;
    return m_announced < 0 || m_held + m_announced == m_size;
}

void DownloadControl::receiveResponseStart()
{
    m_responseSeen = true;
    TransferAnswer::Headers headers;
    headers.status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    headers.contentRange = m_reply->rawHeader("Content-Range");
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid())
        headers.contentLength = length.toLongLong();
    headers.etag = m_reply->rawHeader("ETag");
    headers.lastModified = m_reply->rawHeader("Last-Modified");
    const TransferAnswer answer = TransferAnswer::of(headers, m_resumeData ? std::optional(m_held) : std::nullopt);
    switch (answer.kind) {
    // An error status is kept as the response to report, not as an exception; its body is drained
    // in receiveBody.
    case TransferAnswer::Kind::errorStatus:
        m_answer = ModelDownloader::Response{QString(), headers.status};
        stopTransfer(Ending::answered);
        return;
    case TransferAnswer::Kind::mismatch:
        stopTransfer(Ending::failed, std::make_exception_ptr(ModelDownloadIssue::server()));
        return;
    case TransferAnswer::Kind::whole:
        // A whole answer replaces anything held, so the file is truncated and counting starts at
        // zero.
        m_held = 0;
        m_validator = answer.validator;
        break;
    case TransferAnswer::Kind::continuation:
        if (!answer.validator.isEmpty())
            m_validator = answer.validator;
        break;
    }
    m_announced = headers.contentLength.value_or(-1);
    m_total = answer.totalSize;
    if (!lengthFits()) {
        stopTransfer(Ending::failed, std::make_exception_ptr(ModelDownloadIssue::integrity()));
        return;
    }
    try {
        // Opening waits for a classified answer, so an error status never touches the file; a
        // continuation appends at the held length.
        openBytesFile(answer.kind == TransferAnswer::Kind::continuation);
    } catch (...) {
        stopTransfer(Ending::failed, std::current_exception());
        return;
    }
    // The record is written before any body byte lands, so those bytes can be continued even if
    // the process dies.
    if (!m_validator.isEmpty() && m_reports.resumable)
        m_reports.resumable(ResumeRecord{m_address, m_validator, m_held, m_bytesFile, m_total});
}

void DownloadControl::receiveBody()
{
    if (m_outcome.isDone())
        return;
    m_silenceTimer.start();
    if (m_ending != Ending::none) {
        // After an ending the body is drained and counted but never written.
        m_dropped += m_reply->readAll().size();
        // An error answer's text is short; an endless one ends here.
        if (m_ending == Ending::answered && m_dropped > readAhead)
            m_reply->abort();
        return;
    }
    // The headers are examined on the first readyRead.
    if (!m_responseSeen) {
        receiveResponseStart();
        if (m_ending != Ending::none)
            return;
    }
    writeBytes(m_reply->readAll());
}

void DownloadControl::openBytesFile(bool append)
{
    // Appending never creates the file: it must be the one prepare() checked.
    const int flags = O_WRONLY | O_CLOEXEC | (append ? 0 : O_CREAT | O_TRUNC);
    m_fd = ::open(QFile::encodeName(m_bytesFile).constData(), flags, 0644);
    m_fileTouched = true;
    // A failed seek is handled like a failed open below, with the seek's errno restored.
    if (m_fd >= 0 && append && ::lseek(m_fd, m_held, SEEK_SET) < 0) {
        const int error = errno;
        closeBytesFile();
        errno = error;
    }
    if (m_fd < 0) {
        const int error = errno;
        // A full disk or quota becomes a FileError, so the caller can tell it apart from transfer
        // errors.
        if (error == ENOSPC || error == EDQUOT)
            throw FileError(QStringLiteral("create"), m_bytesFile, error);
        throw TransferError(append ? TransferError::Code::cannotOpenFile : TransferError::Code::cannotCreateFile,
                            fileDetail(m_bytesFile, error));
    }
}

void DownloadControl::writeBytes(const QByteArray &bytes)
{
    // More than the file holds is no transfer of it, however long it goes on.
    if (m_held + m_written + bytes.size() > m_size) {
        stopTransfer(Ending::failed, std::make_exception_ptr(ModelDownloadIssue::integrity()));
        return;
    }
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    // Partial writes continue from where they stopped; a write interrupted by a signal is retried.
    while (left > 0) {
        const ssize_t count = ::write(m_fd, data, size_t(left));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            const int error = errno;
            if (error == ENOSPC || error == EDQUOT)
                stopTransfer(Ending::failed, std::make_exception_ptr(FileError(QStringLiteral("write"), m_bytesFile, error)));
            else
                stopTransfer(Ending::failed,
                             std::make_exception_ptr(TransferError(
                                 TransferError::Code::cannotWriteToFile,
                                 fileDetail(m_bytesFile, error))));
            return;
        }
        m_written += count;
        data += count;
        left -= count;
    }
    // Progress counts held plus written bytes, so a resumed transfer reports from where the file
    // stands.
    if (!bytes.isEmpty())
        m_reports.progress(m_held + m_written);
}

void DownloadControl::onFinished()
{
    if (m_outcome.isDone())
        return;
    m_silenceTimer.stop();
    m_wholeTimer.stop();
    m_slowTimer.stop();
    // A reply that finishes with a status but without any readyRead, such as one with an empty
    // body, is classified here.
    if (m_ending == Ending::none && !m_responseSeen
        && m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        receiveResponseStart();
    // Bytes still unread are written before the outcome is decided.
    if (m_ending == Ending::none && m_responseSeen)
        writeBytes(m_reply->readAll());
    // Deleted later, because this reply may still be emitting the signal that led here.
    m_reply->deleteLater();

    switch (m_ending) {
    case Ending::answered:
        m_outcome.resolve(*m_answer);
        return;
    case Ending::cancelled:
        fail(std::make_exception_ptr(TransferError(TransferError::Code::cancelled, QStringLiteral("cancelled"))));
        return;
    case Ending::timedOut:
        fail(std::make_exception_ptr(TransferError(TransferError::Code::timedOut, QStringLiteral("no data within the time limit"))));
        return;
    case Ending::failed:
        fail(m_endingError);
        return;
    case Ending::none:
        break;
    }
    // A network error with no recorded ending, such as a dropped connection, becomes the program's
    // own failure type.
    if (m_reply->error() != QNetworkReply::NoError) {
        fail(std::make_exception_ptr(networkFailure(*m_reply)));
        return;
    }
    if (!m_responseSeen) {
        fail(std::make_exception_ptr(TransferError(TransferError::Code::badServerResponse, QStringLiteral("no HTTP response"))));
        return;
    }
    // Qt takes a connection closed early for the end of a "Connection:
    // close" answer; a short body is an interruption, not a file.
    if (m_announced >= 0 && m_written < m_announced) {
        fail(std::make_exception_ptr(TransferError(
            TransferError::Code::networkConnectionLost,
            QStringLiteral("the connection closed after %1 of %2 bytes").arg(m_written).arg(m_announced))));
        return;
    }
    // Close is checked because a write error can first surface here; the descriptor counts as
    // closed either way.
    if (::close(m_fd) != 0) {
        m_fd = -1;
        fail(std::make_exception_ptr(TransferError(
            TransferError::Code::cannotCloseFile,
            fileDetail(m_bytesFile, errno))));
        return;
    }
    m_fd = -1;
    m_outcome.resolve(ModelDownloader::Response{
        m_bytesFile, m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()});
}

void DownloadControl::fail(std::exception_ptr error)
{
    // Any failure other than a ModelDownloadIssue may keep its bytes for a later resume.
    bool continuable = true;
    try {
        std::rethrow_exception(error);
    } catch (const ModelDownloadIssue &) {
        continuable = false;  // the server does not continue our bytes: start over
    } catch (...) {
    }
    const std::optional<ResumeRecord> record = continuable ? resumableRecord() : std::nullopt;
    // The record's sync runs before the file is closed.
    closeBytesFile();
    if (record) {
        m_outcome.fail(std::make_exception_ptr(ModelDownloader::Interrupted(error, *record)));
        return;
    }
    // Without a record, a file this transfer opened is deleted; a file it never opened is left
    // alone.
    if (m_fileTouched)
        ::unlink(QFile::encodeName(m_bytesFile).constData());
    m_outcome.fail(error);
}

std::optional<ResumeRecord> DownloadControl::resumableRecord()
{
    const qint64 bytes = m_held + m_written;
    // Nothing can be resumed without a validator or without bytes on disk.
    if (m_validator.isEmpty() || bytes <= 0)
        return std::nullopt;
    // The record must not promise bytes that a crash could still lose.
    if (m_fd >= 0 && ::fdatasync(m_fd) != 0)
        return std::nullopt;
    return ResumeRecord{m_address, m_validator, bytes, m_bytesFile, m_total};
}

void DownloadControl::closeBytesFile()
{
    // Close errors are ignored here; only onFinished checks them.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
