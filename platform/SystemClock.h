#pragma once

#include "platform/Clock.h"

// The monotonic system clock and event-loop timers.
class SystemClock final : public Clock {
public:
    VelmoraClock::Instant now() const override { return VelmoraClock::Instant::now(); }
    QCoro::Task<bool> sleep(VelmoraClock::Offset offset, std::stop_token stop) override;
};
