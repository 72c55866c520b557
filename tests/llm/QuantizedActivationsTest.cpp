// Activations are quantized per group as x ≈ scale · round(x · 127 / max|x|):
// round half to even, clamped to ±127, the bias term's sum taken over the
// rounded values.
#include "llm/QuantizedActivations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

TEST(QuantizedActivationsTest, GroupsRoundHalfToEvenAgainstTheirLargestMagnitude)
{
    constexpr int groupSize = 32, groups = 6;
    std::vector<float> x(groupSize * groups);
    std::mt19937 random(7);
    std::normal_distribution<float> spread(0, 3);
    for (float &value : x)
        value = spread(random);
    // Group 0 holds exact halves after scaling (largest 127: x · 127 / 127),
    // group 1 only zeros, group 2 one huge value, group 3 negative zero and
    // tiny values, group 5 its largest magnitude in a negative value.
    for (int j = 0; j < groupSize; ++j)
        x[j] = float(j % 8) - 3.5f;
    x[groupSize - 1] = 127;
    std::fill_n(x.begin() + groupSize, groupSize, 0.0f);
    x[2 * groupSize + 5] = 3e30f;
    for (int j = 0; j < groupSize; ++j)
        x[3 * groupSize + j] = j == 0 ? -0.0f : std::ldexp(float(j), -100);
    x[5 * groupSize + 17] = -40;

    llm::QuantizedActivations activations(2, groupSize * groups, groupSize);
    activations.quantizeGroups(1, x.data(), 0, groups);
    const llm::ActivationView view = activations.view(2);
    for (int g = 0; g < groups; ++g) {
        SCOPED_TRACE("group " + std::to_string(g));
        float largest = 0;
        for (int j = 0; j < groupSize; ++j)
            largest = std::max(largest, std::fabs(x[g * groupSize + j]));
        const float inverse = largest > 0 ? 127.0f / largest : 0.0f;
        int sum = 0;
        for (int j = 0; j < groupSize; ++j) {
            const int expected = int(std::nearbyint(x[g * groupSize + j] * inverse));
            ASSERT_EQ(view.values[view.valueStride + g * groupSize + j], expected) << "column " << j;
            sum += expected;
        }
        EXPECT_EQ(view.scales[view.groupStride + g], largest / 127.0f);
        EXPECT_EQ(view.sums[view.groupStride + g], largest / 127.0f * float(sum));
    }
    // Halves went to the even neighbour: -3.5 -> -4, -2.5 -> -2, ..., 3.5 -> 4.
    EXPECT_EQ(view.values[view.valueStride + 1], -2);
    EXPECT_EQ(view.values[view.valueStride + 7], 4);
}

} // namespace
