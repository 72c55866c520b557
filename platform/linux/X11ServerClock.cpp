/*
 * Converts X server stamps into local instants by their signed millisecond distance from one
 * reference pair.
 */
#include "platform/linux/X11ServerClock.h"

#include <cmath>

X11ServerClock::X11ServerClock() : m_localReference(VelmoraClock::Instant::now())
{
    // Before calibration, the reference is the local clock itself, in milliseconds and cut to 32
    // bits.
    m_serverReference = quint32(quint64(std::llround(m_localReference.seconds * 1000.0)));
}

void X11ServerClock::calibrate(quint32 serverTime, VelmoraClock::Instant receivedAt)
{
    m_serverReference = serverTime;
    m_localReference = receivedAt;
}

VelmoraClock::Instant X11ServerClock::instantOf(quint32 serverTime) const
{
    // An unsigned subtraction followed by a signed cast crosses the wrap. A stamp of 5 against a
    // reference of 4294967290 reads as 11 ms later.
    const qint32 milliseconds = qint32(serverTime - m_serverReference);
    return VelmoraClock::Instant{m_localReference.seconds + milliseconds / 1000.0};
}
