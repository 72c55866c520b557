#pragma once

#include "async/Completion.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include <QCoro/QCoroTask>

#include <exception>
#include <type_traits>
#include <utility>

// Runs blocking work (file hashing) on a pool thread and lets a main-thread
// coroutine await its value or exception; the result is handed back through
// a queued call, so the main thread is never blocked.
template <class Work>
auto runInBackground(Work work) -> QCoro::Task<std::invoke_result_t<Work>>
{
    using Result = std::invoke_result_t<Work>;
    Completion<Result> completion;
    QThreadPool::globalInstance()->start([work = std::move(work), completion]() mutable {
        std::exception_ptr error;
        std::optional<std::conditional_t<std::is_void_v<Result>, bool, Result>> value;
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
                value.emplace(true);
            } else {
                value.emplace(work());
            }
        } catch (...) {
            error = std::current_exception();
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [completion, error, value = std::move(value)]() mutable {
                if (error)
                    completion.fail(error);
                else if constexpr (std::is_void_v<Result>)
                    completion.resolve();
                else
                    completion.resolve(std::move(*value));
            },
            Qt::QueuedConnection);
    });
    co_return co_await completion.wait();
}
