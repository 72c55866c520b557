/*
 * Replaces a file's contents by writing a temporary file beside the link-resolved target and
 * renaming it over the target, so the target holds either the old or the new bytes in whole. An
 * existing regular target keeps its permission bits. removeStaleTemporaries deletes leftover
 * temporaries of that same naming pattern once they are older than a minute.
 */
#include "AtomicWrite.h"

#include "platform/FileError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <ctime>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Between the file's name and mkstemp's six characters.
constexpr char temporaryInfix[] = ".saving-";
// Caps the number of links followed, so a cycle of links ends in ELOOP instead of looping forever.
constexpr int maximumLinks = 40;
constexpr time_t staleAfterSeconds = 60;

// The file that `path` names after following every symbolic link; a
// dangling link leads to where its target would be.
QByteArray finalTarget(const QString &path)
{
    QByteArray current = QFile::encodeName(path);
    for (int hop = 0; hop < maximumLinks; ++hop) {
        struct stat status {};
        if (::lstat(current.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
            return current;
        // A link's st_size is the length of its target, and some file systems report 0, hence the
        // 4096 fallback. The extra byte lets a truncated read show up as a length that fills the
        // buffer.
        QByteArray target(qsizetype(status.st_size > 0 ? status.st_size : 4096) + 1, '\0');
        const ssize_t length = ::readlink(current.constData(), target.data(), size_t(target.size()));
        if (length < 0 || length >= target.size())
            throw FileError(QStringLiteral("read link"), path, length < 0 ? errno : ENAMETOOLONG);
        target.truncate(length);
        // A relative target is taken from the link's directory: /a/b/l pointing to "x" leads to
        // /a/b/x.
        if (!target.startsWith('/')) {
            const qsizetype slash = current.lastIndexOf('/');
            target.prepend(slash < 0 ? QByteArray() : current.left(slash + 1));
        }
        current = target;
    }
    throw FileError(QStringLiteral("read link"), path, ELOOP);
}

} // namespace

void writeAtomically(const QString &path, const QByteArray &bytes, mode_t permissions)
{
    // The rename goes to the resolved file so that a symbolic link at `path` stays a link instead
    // of being replaced by a regular file.
    const QByteArray target = finalTarget(path);
    struct stat existing {};
    // Keeps all twelve mode bits of an existing regular file; otherwise the caller's permissions
    // apply.
    if (::stat(target.constData(), &existing) == 0 && S_ISREG(existing.st_mode))
        permissions = existing.st_mode & 07777;
    // The temporary sits in the target's directory so that the rename stays within one file
    // system.
    QByteArray temporary = target + temporaryInfix + "XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        throw FileError(QStringLiteral("create"), path, errno);
    ::fchmod(fd, permissions);
    qint64 written = 0;
    int error = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        // A write interrupted by a signal is retried.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            error = errno;
            break;
        }
        written += count;
    }
    // The data reaches the disk before the rename makes it visible under the target's name.
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    // close always runs, but only the first error is kept.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.constData(), target.constData()) != 0)
        error = errno;
    // After any failure the temporary is removed and the target is left as it was.
    if (error != 0) {
        ::unlink(temporary.constData());
        throw FileError(QStringLiteral("write"), path, error);
    }
}

void removeStaleTemporaries(const QString &path)
{
    QString target;
    try {
        target = QFile::decodeName(finalTarget(path));
    } catch (const FileError &) {
        // If the links cannot be followed, there is no directory to clean.
        return;
    }
    const QFileInfo file(target);
    // Matches only the target's name, the infix and six letters or digits, the form that mkstemp
    // fills in.
    const QRegularExpression ours(QStringLiteral("^") + QRegularExpression::escape(file.fileName())
                                  + QRegularExpression::escape(QLatin1String(temporaryInfix))
                                  + QStringLiteral("[A-Za-z0-9]{6}$"));
    const QStringList names = QDir(file.absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    const time_t now = ::time(nullptr);
    for (const QString &name : names) {
        if (!ours.match(name).hasMatch())
            continue;
        const QByteArray candidate = QFile::encodeName(file.absolutePath() + QLatin1Char('/') + name);
        struct stat status {};
        // lstat keeps a matching symbolic link from being followed. The age limit spares a
        // temporary that another writer may still be filling.
        if (::lstat(candidate.constData(), &status) == 0 && S_ISREG(status.st_mode)
            && now - status.st_mtim.tv_sec > staleAfterSeconds)
            ::unlink(candidate.constData());
    }
}
