#include "platform/linux/DisplayServerClock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

quint32 ourMilliseconds(double seconds)
{
    return quint32(quint64(std::floor(seconds * 1000.0)));
}

TEST(DisplayServerClockTest, ALocalServerIsReadOnOurOwnClockWhateverTheDelay)
{
    DisplayServerClock clock;
    const VelmoraClock::Instant now = VelmoraClock::Instant::now();
    // A reading that reached us 300 ms late changes nothing.
    clock.calibrate(ourMilliseconds(now.seconds), VelmoraClock::Instant{now.seconds + 0.3});
    EXPECT_TRUE(clock.sharesOurClock());
    const double read = clock.instantOf(ourMilliseconds(now.seconds)).seconds;
    EXPECT_LE(read, now.seconds);
    EXPECT_GT(read, now.seconds - 0.002);
}

TEST(DisplayServerClockTest, ARemoteServerIsReadFromItsSoonestReading)
{
    DisplayServerClock clock;
    // A server whose clock started far from ours.
    clock.calibrate(50'000, VelmoraClock::Instant{1'000'000.040});
    EXPECT_FALSE(clock.sharesOurClock());
    EXPECT_DOUBLE_EQ(clock.instantOf(50'250).seconds, 1'000'000.290);
    // A later-arriving reading is a delay, not a new truth...
    clock.calibrate(51'000, VelmoraClock::Instant{1'000'001.100});
    EXPECT_DOUBLE_EQ(clock.instantOf(50'000).seconds, 1'000'000.040);
    // ...a sooner one is.
    clock.calibrate(52'000, VelmoraClock::Instant{1'000'002.010});
    EXPECT_NEAR(clock.instantOf(50'000).seconds, 1'000'000.010, 1e-9);
}

TEST(DisplayServerClockTest, StampsAcrossTheWrapOfTheMillisecondCounter)
{
    DisplayServerClock clock;
    clock.calibrate(0xFFFFFF00u, VelmoraClock::Instant{500.0});
    // 0x100 past the reference, across the wrap; and 0x100 before it.
    EXPECT_DOUBLE_EQ(clock.instantOf(0x00000000u).seconds, 500.256);
    EXPECT_DOUBLE_EQ(clock.instantOf(0xFFFFFE00u).seconds, 499.744);
}

} // namespace
