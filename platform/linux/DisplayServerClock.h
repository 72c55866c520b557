#pragma once

#include "platform/VelmoraClock.h"

#include <QtGlobal>

// Turns the time stamps of a display server — an X server or a Wayland
// compositor — into instants of the monotonic clock. Both count milliseconds
// in 32 bits that wrap every 49.7 days. A local Xorg, Xvfb, Xwayland or
// compositor reads CLOCK_MONOTONIC, the clock of VelmoraClock, so its stamps
// are our milliseconds truncated, read exactly and never late. A remote X
// server's clock has any origin: then the reference is the reading (a server
// stamp and the instant it reached us) that arrived soonest, since every delay
// makes events look later than they were. Stamps are read as signed distances
// from the reference, which survives the wrap.
class DisplayServerClock {
public:
    DisplayServerClock();

    // One reading: the server stamped `serverTime`, we received it at `receivedAt`.
    void calibrate(quint32 serverTime, VelmoraClock::Instant receivedAt);
    VelmoraClock::Instant instantOf(quint32 serverTime) const;
    // Whether the readings so far agree with a server on our own clock.
    bool sharesOurClock() const { return m_sharesOurClock; }

private:
    quint32 m_serverReference;
    VelmoraClock::Instant m_localReference;
    bool m_sharesOurClock = true;
};
