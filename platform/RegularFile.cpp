/*
 * Opens with O_NONBLOCK so that a FIFO or device cannot stall the open itself, checks through
 * fstat on that descriptor that it is a regular file, then clears the flag. read() hands the
 * descriptor to QFile, which closes it.
 */
#include "RegularFile.h"

#include "platform/FileError.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int RegularFile::open(const QString &path)
{
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat status {};
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    // Reads of a regular file never block anyway; clear the flag for clarity.
    if (!regular || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        // When fstat fails or finds anything but a regular file the error is EINVAL; otherwise it
        // is fcntl's errno, saved before close can overwrite it.
        const int error = regular ? errno : EINVAL;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

QByteArray RegularFile::read(const QString &path)
{
    const int fd = open(path);
    if (fd < 0)
        throw FileError(QStringLiteral("read"), path, errno);
    QFile file;
    file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("read"), path, EIO);
    return bytes;
}
