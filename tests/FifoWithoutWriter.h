#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A FIFO that nobody writes to: opening it for reading blocks until a writer
// comes. So that code which wrongly opens it fails its test instead of
// hanging it, a watchdog plays the writer once a reader has waited for
// `patience`, and records that it had to.
class FifoWithoutWriter {
public:
    explicit FifoWithoutWriter(std::string path, std::chrono::milliseconds patience = std::chrono::seconds(2))
        : m_path(std::move(path)), m_created(::mkfifo(m_path.c_str(), 0600) == 0),
          m_watchdog([this, patience](std::stop_token stop) { watch(stop, patience); })
    {
    }
    ~FifoWithoutWriter()
    {
        m_watchdog.request_stop();
        m_watchdog.join();
        // Only while the code under test has not replaced it.
        struct stat status {};
        if (::lstat(m_path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode))
            ::unlink(m_path.c_str());
    }

    bool created() const { return m_created; }
    // A reader blocked on the FIFO until the watchdog released it.
    bool readerWasStuck() const { return m_readerWasStuck; }

private:
    void watch(std::stop_token stop, std::chrono::milliseconds patience)
    {
        const auto start = std::chrono::steady_clock::now();
        while (!stop.stop_requested()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (std::chrono::steady_clock::now() - start < patience)
                continue;
            // Succeeds only while a reader has the FIFO open.
            const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_readerWasStuck = true;
                ::close(fd);
            }
        }
    }

    std::string m_path;
    bool m_created;
    std::atomic<bool> m_readerWasStuck{false};
    std::jthread m_watchdog;
};
