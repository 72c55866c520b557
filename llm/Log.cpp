/*
 * Keeps one process-wide log handler behind a mutex. Setting it and calling it both take the lock,
 * so a handler is never replaced during a call.
 */
#include "llm/Log.h"

#include <mutex>

namespace llm {

namespace {

std::mutex handlerMutex;
std::function<void(std::string_view)> &handler()
{
    static std::function<void(std::string_view)> current;
    return current;
}

} // namespace

void setLogHandler(std::function<void(std::string_view)> newHandler)
{
    std::lock_guard lock(handlerMutex);
    handler() = std::move(newHandler);
}

void logLine(std::string_view line)
{
    // The handler runs with the lock held, so it must not call setLogHandler or logLine.
    std::lock_guard lock(handlerMutex);
    if (handler())
        handler()(line);
}

} // namespace llm
