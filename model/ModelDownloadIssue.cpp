/*
 * Sorts any download failure by rethrowing the stored exception and matching its type, answering
 * two questions: whether a failed resumption should drop its bytes and start over, and which
 * message the user sees. Both answers share isFileOperation, so local disk failures neither
 * restart nor read as network trouble. shouldRestart restarts on a ModelDownloadIssue and on most
 * TransferError codes, but never when the failed attempt left new resume data. message falls back
 * to a generic storage message for anything it does not recognise.
 */
#include "ModelDownloadIssue.h"

#include "model/TransferError.h"
#include "platform/FileError.h"

namespace {

// True for the codes of local file operations. shouldRestart keeps these off the restart path, and
// message reports them as a storage problem.
bool isFileOperation(TransferError::Code code)
{
    using Code = TransferError::Code;
    return code == Code::cannotCreateFile || code == Code::cannotOpenFile || code == Code::cannotWriteToFile
        || code == Code::cannotCloseFile || code == Code::cannotRemoveFile || code == Code::cannotMoveFile;
}

} // namespace

const char *ModelDownloadIssue::what() const noexcept
{
    return m_kind == Kind::server ? "the server answered without a usable file"
                                  : "the downloaded file failed verification";
}

bool ModelDownloadIssue::shouldRestart(const std::exception_ptr &error, bool hasNewResumeData)
{
    // New resume data means the bytes just received can be continued, so whatever the error, the
    // next attempt resumes them rather than dropping them.
    if (hasNewResumeData)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const ModelDownloadIssue &) {
        // Both kinds mean the bytes on disk cannot be continued: either a ranged answer did not
        // continue them or the length was wrong.
        return true;
    } catch (const TransferError &transferError) {
        using Code = TransferError::Code;
        switch (transferError.code()) {
        // Connectivity failures and cancellation say nothing against the bytes already held, so
        // the next attempt resumes them.
        case Code::timedOut:
        case Code::networkConnectionLost:
        case Code::notConnectedToInternet:
        case Code::cannotFindHost:
        case Code::cannotConnectToHost:
        case Code::dnsLookupFailed:
        case Code::cancelled:
            return false;
        default:
            // Any other transfer code restarts unless it is a file operation, since starting over
            // would write to the same files again.
            return !isFileOperation(transferError.code());
        }
    } catch (...) {
        // FileError and unknown exceptions keep the resume record.
        return false;
    }
}

QString ModelDownloadIssue::message(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ModelDownloadIssue &issue) {
        // Integrity asks the user to retry the download, while a server failure asks them to wait
        // and try later.
        if (issue.kind() == Kind::integrity)
            return QStringLiteral("Файл загрузился не полностью или повреждён. Нажми «Повторить загрузку», чтобы скачать его заново.");
        return QStringLiteral("Сервер загрузки не ответил нужным файлом. Попробуй ещё раз немного позже.");
    } catch (const TransferError &transferError) {
        using Code = TransferError::Code;
        const Code code = transferError.code();
        if (code == Code::notConnectedToInternet)
            return QStringLiteral("Нет подключения к интернету. Подключись и нажми «Повторить загрузку».");
        if (code == Code::timedOut || code == Code::networkConnectionLost)
            return QStringLiteral("Загрузка прервалась: сервер перестал передавать данные. Проверь соединение и повтори.");
        // Checked after the connectivity codes, so a local write failure is reported as a disk
        // problem, not a connection one.
        if (isFileOperation(code))
            return QStringLiteral("Не удалось сохранить файлы переводчика. Проверь свободное место на диске и повтори.");
        return QStringLiteral("Не удалось подключиться к серверу загрузки. Проверь соединение и повтори.");
    } catch (const FileError &fileError) {
        // A FileError that is not disk full, and any unknown exception, falls through to the
        // generic storage message at the end.
        if (fileError.isDiskFull())
            return QStringLiteral("Для модели не хватает места на диске. Освободи место и нажми «Повторить загрузку».");
    } catch (...) {
    }
    return QStringLiteral("Не удалось сохранить файлы переводчика. Проверь свободное место и повтори загрузку.");
}
