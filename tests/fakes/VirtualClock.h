#pragma once

#include "async/Completion.h"
#include "platform/Clock.h"

#include <functional>
#include <memory>
#include <vector>

// A clock whose time moves only when a sleeper wakes: every sleep is queued,
// and the event loop wakes the earliest one, jumping time to its deadline.
// Actions scheduled with at() run as soon as time reaches them, before the
// sleeper that got there resumes. Polls and time-outs thus run in
// milliseconds and in a fixed order.
class VirtualClock final : public Clock {
public:
    VelmoraClock::Instant now() const override { return m_now; }
    QCoro::Task<bool> sleep(VelmoraClock::Offset offset, std::stop_token stop) override;

    // Seconds since the clock started.
    double elapsed() const { return m_now.seconds - start.seconds; }
    // Runs `action` when time reaches `instant` (at once if it already has,
    // on the next advance).
    void at(VelmoraClock::Instant instant, std::function<void()> action);
    // Runs `action` `seconds` from now.
    void after(double seconds, std::function<void()> action);
    // Moves time forward outside any sleep (for work that takes time itself).
    void advance(double seconds);
    int sleepCount() const { return m_sleepCount; }

    static constexpr VelmoraClock::Instant start{1000.0};

private:
    struct Sleeper {
        VelmoraClock::Instant wake;
        int order;
        Completion<bool> woken;
        std::shared_ptr<bool> abandoned;
    };
    struct Scheduled {
        VelmoraClock::Instant when;
        int order;
        std::function<void()> action;
    };

    void wakeEarliest();
    void moveTo(VelmoraClock::Instant instant);

    VelmoraClock::Instant m_now = start;
    std::vector<Sleeper> m_sleepers;
    std::vector<Scheduled> m_scheduled;
    int m_order = 0;
    int m_sleepCount = 0;
};
