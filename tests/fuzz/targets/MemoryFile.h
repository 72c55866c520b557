/*
 * Copies the fuzzer's bytes into an anonymous memfd and exposes it as a /proc/self/fd path, so
 * loaders that take a path read the input. The descriptor closes with the object, and copying is
 * deleted so that it closes once.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

// The fuzzer's input as a file the loaders can open by path, kept in memory.
class MemoryFile {
public:
    MemoryFile(const uint8_t *data, size_t size) : m_fd(::memfd_create("fuzz-input", MFD_CLOEXEC))
    {
        size_t done = 0;
        while (m_fd >= 0 && done < size) {
            const ssize_t count = ::write(m_fd, data + done, size - done);
            // A short write advances `done` and loops; an error or a zero-byte write stops
            // copying, leaving a truncated file.
            if (count <= 0)
                break;
            done += size_t(count);
        }
    }
    ~MemoryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    MemoryFile(const MemoryFile &) = delete;
    MemoryFile &operator=(const MemoryFile &) = delete;

    std::string path() const { return "/proc/self/fd/" + std::to_string(m_fd); }

private:
    int m_fd;
};
