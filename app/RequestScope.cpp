/*
 * Ties tasks to a request id. renew replaces the id and cancels every held task; start runs each
 * body under the id that is current when it starts; guarded filters the body's exceptions.
 * Workflows call isCurrent after each suspension so that stale results are dropped.
 */
#include "RequestScope.h"

#include "async/Cancellation.h"

#include <algorithm>

// The tasks are only cancelled here; the scope does not wait for them to end.
RequestScope::~RequestScope()
{
    for (TaskHandle &task : m_tasks)
        task.cancel();
}

void RequestScope::renew()
{
    m_current = QUuid::createUuid();
    for (TaskHandle &task : m_tasks)
        task.cancel();
    m_tasks.clear();
}

bool RequestScope::isCurrent(const Run &run) const
{
    checkCancellation(run.stop);
    return run.request == m_current;
}

TaskHandle RequestScope::start(Body body, Failure fail)
{
    // Ended handles are pruned on each start, so the list holds only tasks that may still be
    // running.
    std::erase_if(m_tasks, [](const TaskHandle &task) { return !task.isRunning(); });
    // The id is fixed when the task starts, so a later renew makes this task's Run stale instead
    // of changing it.
    const QUuid request = m_current;
    TaskHandle task = TaskHandle::start([this, request, body = std::move(body), fail = std::move(fail)](
                                            std::stop_token stop) { return guarded(Run{request, stop}, body, fail); });
    m_tasks.push_back(task);
    return task;
}

QCoro::Task<> RequestScope::guarded(Run run, Body body, Failure fail)
{
    try {
        // A cancellation ends the task silently. Any other error reaches `fail` only if no stop
        // was requested and the request is still current.
        co_await body(run);
    } catch (const CancellationError &) {
    } catch (...) {
        // A cancelled task may resume after its scope is gone: look at the
        // scope only when it was not cancelled.
        if (!run.stop.stop_requested() && run.request == m_current)
            fail(std::current_exception());
    }
}

// renew clears the list, so every handle here belongs to the current request; this keeps only
// those still running.
std::vector<TaskHandle> RequestScope::running() const
{
    std::vector<TaskHandle> running;
    std::copy_if(m_tasks.begin(), m_tasks.end(), std::back_inserter(running),
                 [](const TaskHandle &task) { return task.isRunning(); });
    return running;
}
