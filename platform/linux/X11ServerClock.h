#pragma once

#include "platform/VelmoraClock.h"

#include <QtGlobal>

// Turns X server time stamps into instants of the monotonic clock. The
// server counts milliseconds in 32 bits that wrap every 49.7 days, on a
// clock of its own: a local Xorg or Xvfb reads CLOCK_MONOTONIC, the clock of
// VelmoraClock, but a remote server's clock has any origin and drifts. So
// one pair of readings — a server stamp and the local instant it was
// received at — is the reference, and stamps are read as signed distances
// from it, which survives the wrap.
class X11ServerClock {
public:
    // Until calibrated, the server is taken to stamp with this machine's
    // monotonic clock, as a local server does.
    X11ServerClock();

    void calibrate(quint32 serverTime, VelmoraClock::Instant receivedAt);
    VelmoraClock::Instant instantOf(quint32 serverTime) const;
    VelmoraClock::Instant calibratedAt() const { return m_localReference; }

private:
    quint32 m_serverReference;
    VelmoraClock::Instant m_localReference;
};
