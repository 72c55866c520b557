#include "platform/linux/DisplayServerClock.h"

#include <cmath>

namespace {

// A reading this much later than our own clock says is still a delay of the
// event loop; further off, the server's clock is another one.
constexpr double longestDelay = 1.0;
// Our clock truncated to milliseconds may read up to this much early.
constexpr double truncation = 0.002;

} // namespace

DisplayServerClock::DisplayServerClock() : m_localReference(VelmoraClock::Instant::now())
{
    m_serverReference = quint32(quint64(std::floor(m_localReference.seconds * 1000.0)));
    m_localReference.seconds = std::floor(m_localReference.seconds * 1000.0) / 1000.0;
}

void DisplayServerClock::calibrate(quint32 serverTime, VelmoraClock::Instant receivedAt)
{
    const double delay = receivedAt.seconds - instantOf(serverTime).seconds;
    if (m_sharesOurClock && delay >= -truncation && delay <= longestDelay)
        return;
    // Another clock: the first reading, then every reading that came sooner.
    if (m_sharesOurClock || delay < 0) {
        m_sharesOurClock = false;
        m_serverReference = serverTime;
        m_localReference = receivedAt;
    }
}

VelmoraClock::Instant DisplayServerClock::instantOf(quint32 serverTime) const
{
    const qint32 milliseconds = qint32(serverTime - m_serverReference);
    return VelmoraClock::Instant{m_localReference.seconds + milliseconds / 1000.0};
}
