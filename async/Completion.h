#pragma once

#include "async/Cancellation.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <variant>
#include <vector>

// A one-shot result that any number of main-thread coroutines can await.
// Every waiter receives the same value or the same exception. A waiter whose
// stop token is triggered leaves with CancellationError; the others keep
// waiting. Waiters are always resumed from the event loop, never from inside
// resolve(), fail() or request_stop(), so no caller is re-entered.
template <class T>
class Completion {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    struct Waiter {
        std::coroutine_handle<> handle;
        bool resumed = false;
        bool cancelled = false;
    };

    struct State {
        std::optional<Value> value;
        std::exception_ptr error;
        std::vector<std::shared_ptr<Waiter>> waiters;
        bool done() const { return value.has_value() || error; }
    };

    static void resumeLater(const std::shared_ptr<Waiter> &waiter, bool cancelled)
    {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [waiter, cancelled] {
                if (waiter->resumed)
                    return;
                waiter->resumed = true;
                waiter->cancelled = cancelled;
                waiter->handle.resume();
            },
            Qt::QueuedConnection);
    }

    void settle()
    {
        auto waiters = std::move(m_state->waiters);
        m_state->waiters.clear();
        for (const auto &waiter : waiters)
            resumeLater(waiter, false);
    }

public:
    class Awaiter {
    public:
        Awaiter(std::shared_ptr<State> state, std::stop_token stop) : m_state(std::move(state)), m_stop(std::move(stop)) {}

        bool await_ready() const noexcept { return m_state->done() || m_stop.stop_requested(); }

        void await_suspend(std::coroutine_handle<> handle)
        {
            m_waiter = std::make_shared<Waiter>();
            m_waiter->handle = handle;
            m_state->waiters.push_back(m_waiter);
            m_onStop = std::make_shared<std::stop_callback<StopCallback>>(m_stop, StopCallback{m_waiter});
        }

        T await_resume()
        {
            m_onStop.reset();
            if ((m_waiter && m_waiter->cancelled) || (!m_waiter && !m_state->done()))
                throw CancellationError();
            if (m_state->error)
                std::rethrow_exception(m_state->error);
            if constexpr (!std::is_void_v<T>)
                return *m_state->value;
        }

    private:
        struct StopCallback {
            std::shared_ptr<Waiter> waiter;
            void operator()() const { resumeLater(waiter, true); }
        };

        std::shared_ptr<State> m_state;
        std::stop_token m_stop;
        std::shared_ptr<Waiter> m_waiter;
        // Shared so the awaiter stays copyable, as QCoro::waitFor requires.
        std::shared_ptr<std::stop_callback<StopCallback>> m_onStop;
    };

    Completion() : m_state(std::make_shared<State>()) {}

    bool isDone() const { return m_state->done(); }

    template <class U = T>
        requires(!std::is_void_v<U>)
    void resolve(U value)
    {
        if (m_state->done())
            return;
        m_state->value.emplace(std::move(value));
        settle();
    }

    template <class U = T>
        requires std::is_void_v<U>
    void resolve()
    {
        if (m_state->done())
            return;
        m_state->value.emplace();
        settle();
    }

    void fail(std::exception_ptr error)
    {
        if (m_state->done())
            return;
        m_state->error = std::move(error);
        settle();
    }

    // Awaitable; throws CancellationError when `stop` is requested first.
    Awaiter wait(std::stop_token stop = {}) const { return Awaiter(m_state, std::move(stop)); }

private:
    std::shared_ptr<State> m_state;
};
