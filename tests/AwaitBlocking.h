/*
 * Drives a QCoro awaitable to completion from synchronous test code. A detached coroutine awaits
 * it, stores its value or exception, and quits a local event loop. The caller then gets the value
 * back or the exception rethrown.
 */
#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

// Runs the event loop until `awaitable` completes and returns its value or
// rethrows its exception (QCoro::waitFor drops exceptions).
template <class Awaitable>
auto awaitBlocking(Awaitable &&awaitable)
{
    using Result = QCoro::detail::awaitable_return_type_t<Awaitable>;
    QEventLoop loop;
    bool finished = false;
    std::exception_ptr error;
    // For a void awaitable, the bool placeholder is never read. Otherwise the optional stays empty
    // only when an exception was caught, and the rethrow returns before it is dereferenced.
    std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> result{};
    [](Awaitable awaitable, QEventLoop &loop, bool &finished, std::exception_ptr &error, auto &result) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<Result>)
                co_await awaitable;
            else
                result.emplace(co_await awaitable);
        } catch (...) {
            error = std::current_exception();
        }
        finished = true;
        loop.quit();
    }(std::forward<Awaitable>(awaitable), loop, finished, error, result);
    // The awaitable may complete during the call above. A quit() issued before exec() does not end
    // a later exec(), so the flag decides whether the loop runs at all.
    if (!finished)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<Result>)
        return std::move(*result);
}
