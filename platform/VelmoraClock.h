#pragma once

#include <QString>

// Monotonic time in seconds of system uptime; it never jumps with the wall
// clock, so deadlines and measured durations stay right.
namespace VelmoraClock {

struct Offset {
    double seconds = 0;
    static Offset milliseconds(double value) { return Offset{value / 1000.0}; }
};

struct Span {
    double seconds = 0;
    // "%.3f seconds", the form every log line and report uses.
    QString description() const;
};

struct Instant {
    double seconds = 0;
    static Instant now();
    Instant advanced(Offset by) const { return Instant{seconds + by.seconds}; }
    Span duration(Instant to) const { return Span{to.seconds - seconds}; }
    friend auto operator<=>(const Instant &, const Instant &) = default;
};

inline Instant now() { return Instant::now(); }

} // namespace VelmoraClock
