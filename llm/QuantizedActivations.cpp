#include "llm/QuantizedActivations.h"

#include "llm/Error.h"

#include <algorithm>
#include <cmath>

namespace llm {

namespace {

// What std::nearbyint gives in the default rounding mode, for |x| < 2^22,
// without a library call per value (which kept the loop from vectorising):
// adding 1.5 * 2^23 leaves no bits below the units, so the sum is rounded to
// an integer, half to even. Needs strict IEEE arithmetic (no -ffast-math).
inline float roundToNearestEven(float x)
{
    constexpr float shift = 12582912.0f;
    return (x + shift) - shift;
}

} // namespace

QuantizedActivations::QuantizedActivations(int maxTokens, int maxCols, int groupSize)
    : maxTokens_(maxTokens), maxCols_(maxCols), groupSize_(groupSize), values_(size_t(maxTokens) * maxCols),
      scales_(size_t(maxTokens) * (maxCols / groupSize)), sums_(size_t(maxTokens) * (maxCols / groupSize))
{
    if (groupSize <= 0 || groupSize % 16 != 0)
        throw Error("quantization group size " + std::to_string(groupSize) + " is not a multiple of 16");
}

void QuantizedActivations::quantizeGroups(int token, const float *x, int firstGroup, int endGroup)
{
    if (token >= maxTokens_ || endGroup > maxCols_ / groupSize_)
        throw Error("activation buffer too small for token " + std::to_string(token) + " of " +
                    std::to_string(endGroup) + " groups");
    const size_t groupStride = size_t(maxCols_ / groupSize_);
    int8_t *values = values_.data() + token * size_t(maxCols_);
    for (int g = firstGroup; g < endGroup; ++g) {
        const float *group = x + size_t(g) * groupSize_;
        // The largest magnitude in 16 lanes, so the loop vectorises; the
        // maximum does not depend on the order it is taken in. Every group
        // size (32, 64, 128) is a whole number of lanes.
        float lanes[16] = {};
        for (int j = 0; j < groupSize_; j += 16)
            for (int k = 0; k < 16; ++k)
                lanes[k] = std::max(lanes[k], std::fabs(group[j + k]));
        float largest = 0;
        for (float lane : lanes)
            largest = std::max(largest, lane);
        const float inverse = largest > 0 ? 127.0f / largest : 0.0f;
        int32_t sum = 0;
        for (int j = 0; j < groupSize_; ++j) {
            const int8_t value = int8_t(std::clamp(roundToNearestEven(group[j] * inverse), -127.0f, 127.0f));
            values[size_t(g) * groupSize_ + j] = value;
            sum += value;
        }
        // The bias term sees the same quantized values as the scale term: the
        // two nearly cancel, and an exact float sum would leave the whole
        // quantization error of the scale term behind.
        const float scale = largest / 127.0f;
        scales_[token * groupStride + g] = scale;
        sums_[token * groupStride + g] = scale * float(sum);
    }
}

ActivationView QuantizedActivations::view(int tokens) const
{
    return ActivationView{values_.data(), scales_.data(), sums_.data(), tokens, size_t(maxCols_),
                          size_t(maxCols_ / groupSize_)};
}

} // namespace llm
