/*
 * Checks the VelmoraClock value types, which hold times as seconds in doubles, and checks that
 * SystemClock's sleep, awaited through awaitBlocking, reports completion or a requested stop.
 */
#include "platform/SystemClock.h"
#include "platform/VelmoraClock.h"
#include "tests/AwaitBlocking.h"

#include <gtest/gtest.h>

using namespace VelmoraClock;

TEST(VelmoraClock, SpanDescriptions)
{
    // description keeps three decimals and rounds: 0.0005001 becomes 0.001, 0.0004 becomes 0.000,
    // and a negative span keeps its sign.
    const std::pair<double, const char *> cases[] = {
        {0.0004, "0.000 seconds"}, {2, "2.000 seconds"}, {1.5, "1.500 seconds"},
        {0.0005001, "0.001 seconds"}, {-0.25, "-0.250 seconds"}, {123.4567, "123.457 seconds"},
    };
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(Span{seconds}.description(), QString::fromLatin1(text)) << seconds;
}

TEST(VelmoraClock, OffsetsAndDurations)
{
    const Instant start{10.0};
    const Instant later = start.advanced(Offset::milliseconds(350));
    EXPECT_DOUBLE_EQ(later.seconds, 10.35);
    EXPECT_LT(start, later);
    // duration runs from this instant to its argument, so it turns negative when the argument is
    // earlier.
    EXPECT_NEAR(start.duration(later).seconds, 0.35, 1e-12);
    EXPECT_NEAR(later.duration(start).seconds, -0.35, 1e-12);
}

TEST(VelmoraClock, NowIsMonotonic)
{
    const Instant a = Instant::now();
    const Instant b = now();
    EXPECT_LE(a, b);
    EXPECT_GT(a.seconds, 0);
}

TEST(SystemClock, SleepCompletesOrReportsCut)
{
    SystemClock clock;
    const auto start = clock.now();
    EXPECT_TRUE(awaitBlocking(clock.sleep(VelmoraClock::Offset::milliseconds(5), {})));
    // The lower bound is 4 ms rather than 5, leaving a millisecond of slack for timer rounding.
    EXPECT_GE(start.duration(clock.now()).seconds, 0.004);

    std::stop_source stop;
    stop.request_stop();
    // With a stop already requested, even a 5-second sleep must report false.
    EXPECT_FALSE(awaitBlocking(clock.sleep(VelmoraClock::Offset::milliseconds(5000), stop.get_token())));
}
