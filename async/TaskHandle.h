#pragma once

#include "async/Completion.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <stop_token>

// Owns one main-thread workflow task and the stop source that cancels it.
// The body receives the stop token and checks it after every suspension;
// a CancellationError that ends the body is dropped silently.
class TaskHandle {
public:
    using Body = std::function<QCoro::Task<>(std::stop_token)>;

    TaskHandle() = default;
    // Starts the body at once; it runs until its first suspension before
    // start() returns.
    static TaskHandle start(Body body);

    // Requests stop; the task ends at its next cancellation check.
    void cancel();
    bool isRunning() const;
    // Awaits the end of the task (normal, failed or cancelled). A handle that
    // never started counts as ended.
    Completion<void>::Awaiter finished(std::stop_token stop = {}) const;

private:
    struct State {
        Body body;
        std::stop_source stop;
        Completion<void> done;
    };
    static QCoro::Task<> run(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
};
