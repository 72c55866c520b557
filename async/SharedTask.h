#pragma once

#include "async/Completion.h"

#include <QCoro/QCoroTask>

// Runs one task to its end and lets any number of callers await its result.
// A caller that stops waiting does not stop the task.
template <class T>
class SharedTask {
public:
    explicit SharedTask(QCoro::Task<T> task) { drive(std::move(task), m_completion); }

    bool isFinished() const { return m_completion.isDone(); }
    auto wait(std::stop_token stop = {}) const { return m_completion.wait(std::move(stop)); }

private:
    static QCoro::Task<> drive(QCoro::Task<T> task, Completion<T> completion)
    {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                completion.resolve();
            } else {
                completion.resolve(co_await task);
            }
        } catch (...) {
            completion.fail(std::current_exception());
        }
    }

    Completion<T> m_completion;
};
