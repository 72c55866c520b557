/*
 * Starts a workflow body on a fresh shared state, drops its cancellation, logs any other failure,
 * and then resolves the done completion however the body ended, so finished() waiters resume.
 */
#include "TaskHandle.h"

#include <QtGlobal>

TaskHandle TaskHandle::start(Body body)
{
    TaskHandle handle;
    handle.m_state = std::make_shared<State>();
    handle.m_state->body = std::move(body);
    // The coroutine takes its own copy of the state pointer, which keeps the body, the stop source
    // and the completion alive after this local handle is gone.
    run(handle.m_state);
    return handle;
}

QCoro::Task<> TaskHandle::run(std::shared_ptr<State> state)
{
    try {
        co_await state->body(state->stop.get_token());
    } catch (const CancellationError &) {
    } catch (const std::exception &error) {
        qWarning("task ended with an unhandled error: %s", error.what());
    } catch (...) {
        qWarning("task ended with an unhandled error");
    }
    state->done.resolve();
}

void TaskHandle::cancel()
{
    if (m_state)
        m_state->stop.request_stop();
}

bool TaskHandle::isRunning() const { return m_state && !m_state->done.isDone(); }

Completion<void>::Awaiter TaskHandle::finished(std::stop_token stop) const
{
    // A default handle has no state, so it awaits a completion that is already resolved; the
    // awaiter is ready at once and returns without suspending.
    if (!m_state) {
        Completion<void> ended;
        ended.resolve();
        return ended.wait(std::move(stop));
    }
    return m_state->done.wait(std::move(stop));
}
