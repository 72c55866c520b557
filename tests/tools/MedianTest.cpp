#include "tools/velmora-bench/Median.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Median, MiddleSampleOrMeanOfTheTwoMiddleOnes)
{
    struct Case {
        const char *name;
        std::vector<double> samples;
        double expected;
    };
    const Case cases[] = {
        {"one sample", {7}, 7},
        {"odd count, unsorted", {9, 1, 5}, 5},
        {"even count averages the two middle samples", {4, 1, 10, 2}, 3},
        {"an outlier moves nothing", {1, 2, 3, 1000}, 2.5},
    };
    for (const Case &c : cases)
        EXPECT_EQ(median(c.samples), c.expected) << c.name;
}

TEST(Median, OfNoSamplesIsNotANumber)
{
    // A stage that no run reached, such as a read when every read failed.
    EXPECT_TRUE(std::isnan(median({})));
}
