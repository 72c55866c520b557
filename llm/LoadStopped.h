#pragma once

#include <exception>
#include <stop_token>

namespace llm {

// A load ended because its caller asked it to stop. Not an llm::Error: the
// model files are not at fault.
class LoadStopped : public std::exception {
public:
    const char *what() const noexcept override { return "model load stopped"; }
};

inline void throwIfStopped(const std::stop_token &stop)
{
    if (stop.stop_requested())
        throw LoadStopped();
}

} // namespace llm
