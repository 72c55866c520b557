/*
 * Opens model files without risk of blocking. The file is opened non-blocking, fstat confirms it
 * is a regular file, and then O_NONBLOCK is cleared. readRegularFile reads the descriptor to its
 * end in 64 KiB pieces, retries on EINTR and closes the descriptor on every path.
 */
#include "llm/RegularFile.h"

#include "llm/Error.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace llm {

int openRegularFile(const std::filesystem::path &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw Error(path.string() + ": cannot open: " + std::strerror(errno));
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        throw Error(path.string() + ": not a regular file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::string readRegularFile(const std::filesystem::path &path)
{
    const int fd = openRegularFile(path);
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            // errno is saved first, because close may overwrite it before the message is built.
            const int error = errno;
            ::close(fd);
            throw Error(path.string() + ": cannot read: " + std::strerror(error));
        }
        if (count == 0)
            break;
        content.append(buffer, size_t(count));
    }
    ::close(fd);
    return content;
}

} // namespace llm
