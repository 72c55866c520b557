#include "llm/QuantizedActivations.h"

#include "llm/Error.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace llm {

namespace {

// Four lanes, the vectors every target has (SSE2, NEON): written as plain
// loops the quantization stayed scalar, and the caller runs it alone between
// two rounds of products.
using Floats = float __attribute__((vector_size(16)));
using Ints = int32_t __attribute__((vector_size(16)));
using Bytes = int8_t __attribute__((vector_size(4)));
constexpr int lanes = 4;

Floats loadFloats(const float *from)
{
    Floats v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

// What std::nearbyint gives in the default rounding mode, for |x| < 2^22:
// adding 1.5 * 2^23 leaves no bits below the units, so the sum is rounded
// to an integer, half to even. Needs strict IEEE arithmetic (no
// -ffast-math).
Floats roundToNearestEven(Floats x)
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
        // The largest magnitude does not depend on the order it is taken in.
        Floats largestLanes = {};
        for (int j = 0; j < groupSize_; j += lanes) {
            Ints bits;
            const Floats v = loadFloats(group + j);
            std::memcpy(&bits, &v, sizeof bits);
            bits &= 0x7fffffff;
            Floats magnitude;
            std::memcpy(&magnitude, &bits, sizeof magnitude);
            largestLanes = largestLanes < magnitude ? magnitude : largestLanes;
        }
        float largest = 0;
        for (int k = 0; k < lanes; ++k)
            largest = std::max(largest, largestLanes[k]);
        const float inverse = largest > 0 ? 127.0f / largest : 0.0f;
        Ints sums = {};
        for (int j = 0; j < groupSize_; j += lanes) {
            Floats v = roundToNearestEven(loadFloats(group + j) * inverse);
            v = v < -127.0f ? -127.0f : v;
            v = 127.0f < v ? 127.0f : v;
            const Ints whole = __builtin_convertvector(v, Ints);
            const Bytes bytes = __builtin_convertvector(whole, Bytes);
            std::memcpy(values + size_t(g) * groupSize_ + j, &bytes, sizeof bytes);
            sums += whole;
        }
        int32_t sum = 0;
        for (int k = 0; k < lanes; ++k)
            sum += sums[k];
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
