#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <stop_token>

// Advisory lock (flock) on a model folder for the length of one preparation:
// two processes that fill one folder would resume, replace and remove each
// other's files. A second preparer waits until the first lets go, which the
// system does for it when that process ends in any way.
class ModelFolderLock {
public:
    // Waits, polling, until the folder's lock is ours. Throws FileError when
    // the folder cannot be opened and CancellationError when `stop` is
    // requested meanwhile.
    static QCoro::Task<ModelFolderLock> acquire(QString directory, std::stop_token stop);

    ModelFolderLock(ModelFolderLock &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    ModelFolderLock &operator=(ModelFolderLock &&) = delete;
    ~ModelFolderLock();

private:
    explicit ModelFolderLock(int fd) : m_fd(fd) {}
    int m_fd = -1;
};
