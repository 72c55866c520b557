#pragma once

#include "platform/GlobalInputMonitor.h"
#include "platform/linux/DisplayServerClock.h"

// A Wayland compositor shows a client no input meant for other clients, so
// nothing outside Velmora's own windows is observed; Escape and clicks in its
// own windows still close the popup. Compositors stamp events with
// CLOCK_MONOTONIC milliseconds, which the clock without readings assumes.
class WaylandInputMonitor final : public GlobalInputMonitor {
public:
    void setHandler(std::function<void(const Event &)>) override {}
    VelmoraClock::Instant instantOf(quint64 timestamp) const override { return m_clock.instantOf(quint32(timestamp)); }

private:
    DisplayServerClock m_clock;
};
