#pragma once

#include <exception>
#include <stop_token>

// The one cancellation error. Workflows recognise it and stop silently.
class CancellationError : public std::exception {
public:
    const char *what() const noexcept override { return "cancelled"; }
};

// Throws CancellationError when stop has been requested.
inline void checkCancellation(const std::stop_token &stop)
{
    if (stop.stop_requested())
        throw CancellationError();
}
