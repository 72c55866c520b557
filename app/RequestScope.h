#pragma once

#include "async/TaskHandle.h"

#include <QCoro/QCoroTask>
#include <QUuid>

#include <exception>
#include <functional>
#include <stop_token>
#include <vector>

// The popup's current request and the tasks that work for it. Each workflow
// takes a fresh request; the tasks of the older one are cancelled, and one
// that still resumes drops its result, so a newer answer is never written
// over. Main thread only.
class RequestScope {
public:
    // One task's view of its request: which one it works for and its stop.
    struct Run {
        QUuid request;
        std::stop_token stop;
    };
    using Body = std::function<QCoro::Task<>(Run)>;
    // The workflow's failure row: what the popup shows for an error.
    using Failure = std::function<void(const std::exception_ptr &)>;

    RequestScope() = default;
    RequestScope(const RequestScope &) = delete;
    RequestScope &operator=(const RequestScope &) = delete;
    // Tasks still suspended end at their next check.
    ~RequestScope();

    const QUuid &current() const { return m_current; }
    // A fresh request; every task of the older one is cancelled.
    void renew();
    // After a suspension: throws CancellationError when the task was
    // cancelled, then tells whether its request is still the current one.
    bool isCurrent(const Run &run) const;

    // Starts `body` for the current request. A cancellation ends it
    // silently; any other error goes to `fail` while the request is current.
    TaskHandle start(Body body, Failure fail);
    // The tasks of the current request that have not ended.
    std::vector<TaskHandle> running() const;

private:
    QCoro::Task<> guarded(Run run, Body body, Failure fail);

    QUuid m_current = QUuid::createUuid();
    std::vector<TaskHandle> m_tasks;
};
