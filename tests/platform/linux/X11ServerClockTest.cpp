/*
 * Checks how stamps from the X server's 32-bit millisecond counter become local monotonic seconds.
 * After calibrate, each stamp is read as an offset from the reference stamp and instant given to
 * it, including across the counter's wrap. Without calibration, stamps are read as the local
 * monotonic clock's own milliseconds.
 */
#include "platform/linux/X11ServerClock.h"

#include <gtest/gtest.h>

namespace {

TEST(X11ServerClockTest, StampsAreReadFromTheCalibratedReference)
{
    X11ServerClock clock;
    clock.calibrate(50'000, VelmoraClock::Instant{1000.0});
    struct Case {
        quint32 stamp;
        double seconds;
    };
    const Case cases[] = {
        {50'000, 1000.0},
        {50'250, 1000.25},
        {49'900, 999.9},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(clock.instantOf(c.stamp).seconds, c.seconds) << c.stamp;
}

TEST(X11ServerClockTest, WrapOfTheServersMillisecondCounter)
{
    X11ServerClock clock;
    clock.calibrate(0xFFFFFF00u, VelmoraClock::Instant{500.0});
    // 0x100 past the reference, across the wrap; and just before it.
    EXPECT_DOUBLE_EQ(clock.instantOf(0x00000000u).seconds, 500.256);
    // 0xFFFFFE00 lies 0x100 (256 ms) below the reference without crossing the wrap, so it reads as
    // 500 − 0.256.
    EXPECT_DOUBLE_EQ(clock.instantOf(0xFFFFFE00u).seconds, 499.744);
}

TEST(X11ServerClockTest, UncalibratedItAssumesTheLocalMonotonicClock)
{
    const X11ServerClock clock;
    const VelmoraClock::Instant now = VelmoraClock::Instant::now();
    // Truncating to 32 bits keeps the low bits of the current millisecond count, so this stamp
    // should read back as about now, within 10 ms.
    const auto stamp = quint32(quint64(now.seconds * 1000.0));
    EXPECT_NEAR(clock.instantOf(stamp).seconds, now.seconds, 0.01);
}

} // namespace
