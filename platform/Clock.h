#pragma once

#include "platform/VelmoraClock.h"

#include <QCoro/QCoroTask>

#include <stop_token>

// Time as the workflows see it: the current instant and a cancellable sleep.
// Tests substitute a virtual clock so every poll and time-out runs instantly.
class Clock {
public:
    virtual ~Clock() = default;
    virtual VelmoraClock::Instant now() const = 0;
    // True when the whole offset elapsed; false when stop cut it short (a
    // "failed sleep").
    virtual QCoro::Task<bool> sleep(VelmoraClock::Offset offset, std::stop_token stop) = 0;
};
