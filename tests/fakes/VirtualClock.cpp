/*
 * Simulated clock. sleep() queues a sleeper at its deadline and posts a wake to the event loop.
 * wakeEarliest() drops abandoned sleepers, picks the earliest deadline (ties by queueing order),
 * moves time there while running the due scheduled actions, and only then resumes that sleeper.
 * Sleepers and actions share one order counter, so equal instants keep call order.
 */
#include "VirtualClock.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>

QCoro::Task<bool> VirtualClock::sleep(VelmoraClock::Offset offset, std::stop_token stop)
{
    ++m_sleepCount;
    if (stop.stop_requested())
        co_return false;
    // `abandoned` is shared so that a cancelled coroutine can still flag its entry after the
    // Sleeper has been moved into the vector.
    Sleeper sleeper{m_now.advanced(offset), m_order++, Completion<bool>(), std::make_shared<bool>(false)};
    const Completion<bool> woken = sleeper.woken;
    const std::shared_ptr<bool> abandoned = sleeper.abandoned;
    m_sleepers.push_back(std::move(sleeper));
    // The wake is queued, not direct, so it runs only after this coroutine has suspended and other
    // sleeps queued in the same pass are present to compete for earliest.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [this] { wakeEarliest(); }, Qt::QueuedConnection);
    try {
        co_return co_await woken.wait(stop);
    } catch (const CancellationError &) {
        *abandoned = true;
        co_return false;
    }
}

void VirtualClock::at(VelmoraClock::Instant instant, std::function<void()> action)
{
    m_scheduled.push_back(Scheduled{instant, m_order++, std::move(action)});
}

void VirtualClock::after(double seconds, std::function<void()> action)
{
    at(m_now.advanced(VelmoraClock::Offset{seconds}), std::move(action));
}

void VirtualClock::advance(double seconds)
{
    moveTo(m_now.advanced(VelmoraClock::Offset{seconds}));
}

void VirtualClock::wakeEarliest()
{
    std::erase_if(m_sleepers, [](const Sleeper &sleeper) { return *sleeper.abandoned; });
    if (m_sleepers.empty())
        return;
    const auto earliest = std::min_element(m_sleepers.begin(), m_sleepers.end(), [](const auto &a, const auto &b) {
        return a.wake != b.wake ? a.wake < b.wake : a.order < b.order;
    });
    Sleeper sleeper = std::move(*earliest);
    m_sleepers.erase(earliest);
    // max keeps time from going backward when advance() has already passed this sleeper's
    // deadline.
    moveTo(std::max(m_now, sleeper.wake));
    sleeper.woken.resolve(true);
}

void VirtualClock::moveTo(VelmoraClock::Instant instant)
{
    m_now = instant;
    // Actions may schedule more actions; run every due one in time order.
    for (;;) {
        const auto due = std::min_element(m_scheduled.begin(), m_scheduled.end(), [](const auto &a, const auto &b) {
            return a.when != b.when ? a.when < b.when : a.order < b.order;
        });
        if (due == m_scheduled.end() || due->when > m_now)
            return;
        // The action is moved out and erased before it runs, so an action that schedules more
        // can't invalidate `due`.
        std::function<void()> action = std::move(due->action);
        m_scheduled.erase(due);
        action();
    }
}
