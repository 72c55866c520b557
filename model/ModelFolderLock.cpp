/*
 * Takes an exclusive flock on the model folder's own directory descriptor, retrying without
 * blocking every 200 ms. It stops when the lock is taken, when the stop is requested, or when the
 * file system answers with anything but "would block". The descriptor lives in the returned
 * ModelFolderLock, whose destructor closes it and so lets the lock go.
 */
#include "ModelFolderLock.h"

#include "async/Cancellation.h"
#include "platform/FileError.h"
#include "platform/SystemClock.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr double pollMilliseconds = 200;

} // namespace

QCoro::Task<ModelFolderLock> ModelFolderLock::acquire(QString directory, std::stop_token stop)
{
    // O_CLOEXEC keeps programs this process launches from inheriting the descriptor and holding
    // the lock after this process has let go.
    const int fd = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw FileError(QStringLiteral("open"), directory, errno);
    // Owning the descriptor from here on closes it on every exit, including the throw on
    // cancellation.
    ModelFolderLock lock(fd);
    SystemClock clock;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            co_return lock;
        if (errno == EINTR)
            continue;
        // A file system without locks (some network ones) still prepares.
        if (errno != EWOULDBLOCK)
            co_return lock;
        // Returns false when stop is requested during the sleep.
        const bool waited = co_await clock.sleep(VelmoraClock::Offset::milliseconds(pollMilliseconds), stop);
        if (!waited)
            throw CancellationError();
    }
}

ModelFolderLock::~ModelFolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
