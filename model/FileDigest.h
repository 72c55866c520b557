#pragma once

#include <QString>

#include <optional>
#include <stop_token>

// Streams a file through OpenSSL's SHA-256 or through SHA-1 in git's blob
// form ("blob <size>\0" + bytes) in chunks of at most 4 MiB, so memory
// stays constant for the largest model file. Blocking: run it on a worker.
namespace FileDigest {

enum class Algorithm { sha256, gitBlobSha1 };

inline constexpr qint64 chunkSize = 4 * 1024 * 1024;

// Lower-case hex digest. Absent when the file cannot be opened. Throws
// FileError on a read error and CancellationError when `stop` is requested
// before a chunk.
std::optional<QString> compute(const QString &path, Algorithm algorithm, std::stop_token stop = {});

} // namespace FileDigest
