/*
 * Hashes a file by reading it in fixed chunks through an OpenSSL digest context and returns the
 * digest as lower-case hex. For the git blob form, a "blob <size>" header with its terminating
 * zero byte is hashed before the content. Cancellation is checked before each read.
 */
#include "FileDigest.h"

#include "async/Cancellation.h"
#include "platform/FileError.h"
#include "platform/RegularFile.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

// Closes the descriptor on every exit, including the throws below.
struct FileCloser {
    int fd;
    ~FileCloser() { ::close(fd); }
};

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

} // namespace

std::optional<QString> FileDigest::compute(const QString &path, Algorithm algorithm, std::stop_token stop)
{
    const int fd = RegularFile::open(path);
    if (fd < 0)
        return std::nullopt;
    FileCloser closer{fd};
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    const EVP_MD *digest = algorithm == Algorithm::sha256 ? EVP_sha256() : EVP_sha1();
    // A missing context or a failed initialisation is reported as an out-of-memory file error.
    if (!context || EVP_DigestInit_ex(context.get(), digest, nullptr) != 1)
        throw FileError(QStringLiteral("hash"), path, ENOMEM);
    if (algorithm == Algorithm::gitBlobSha1) {
        struct stat status {};
        if (::fstat(fd, &status) != 0)
            throw FileError(QStringLiteral("read"), path, errno);
        const std::string header = "blob " + std::to_string(status.st_size);
        // For a 12-byte file the header is "blob 12" plus a zero byte, so 8 bytes are hashed
        // before the content.
        EVP_DigestUpdate(context.get(), header.data(), header.size() + 1);  // with the terminating zero byte
    }

    std::vector<unsigned char> buffer(chunkSize);
    for (;;) {
        checkCancellation(stop);
        ssize_t count = 0;
        do {
            count = ::read(fd, buffer.data(), buffer.size());
        } while (count < 0 && errno == EINTR);
        if (count < 0)
            throw FileError(QStringLiteral("read"), path, errno);
        if (count == 0)
            break;
        EVP_DigestUpdate(context.get(), buffer.data(), size_t(count));
    }

    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), value, &length);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(value), int(length)).toHex());
}
