#pragma once

#include "platform/GlobalInputMonitor.h"

// Events of other applications, sent by the test. Window-system time stamps
// are milliseconds of the monotonic clock.
class FakeGlobalInputMonitor final : public GlobalInputMonitor {
public:
    std::function<void(const Event &)> handler;

    void setHandler(std::function<void(const Event &)> newHandler) override { handler = std::move(newHandler); }
    VelmoraClock::Instant instantOf(quint64 timestamp) const override
    {
        return VelmoraClock::Instant{double(timestamp) / 1000.0};
    }

    void send(const Event &event)
    {
        if (handler)
            handler(event);
    }
};
