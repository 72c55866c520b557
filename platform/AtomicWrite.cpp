#include "AtomicWrite.h"

#include "platform/FileError.h"

#include <QFile>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

void writeAtomically(const QString &path, const QByteArray &bytes, mode_t permissions)
{
    const QByteArray target = QFile::encodeName(path);
    QByteArray temporary = target + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        throw FileError(QStringLiteral("create"), path, errno);
    ::fchmod(fd, permissions);
    qint64 written = 0;
    int error = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            error = errno;
            break;
        }
        written += count;
    }
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.constData(), target.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        throw FileError(QStringLiteral("write"), path, error);
    }
}
