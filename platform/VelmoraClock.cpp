#include "VelmoraClock.h"

#include <time.h>

namespace VelmoraClock {

QString Span::description() const
{
    return QString::asprintf("%.3f seconds", seconds);
}

Instant Instant::now()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Folds the seconds and nanoseconds into one double: 5 s and 250000000 ns give 5.25.
    return Instant{double(ts.tv_sec) + double(ts.tv_nsec) / 1e9};
}

} // namespace VelmoraClock
