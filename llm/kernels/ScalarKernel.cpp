/*
 * Computes the same quantised product in plain C++, one output row at a time, reading the chunked
 * weight layout byte by byte. It pairs this with the attention loops under the empty Generic tag.
 */
#include "llm/Kernel.h"

#include "llm/HalfFloat.h"
#include "llm/kernels/AttentionLoops.h"

#include <cmath>

namespace llm {

namespace {

// Generic only fills the Isa parameter of the attention templates.
struct Generic {};

float scaleValue(ScaleFormat format, uint16_t value)
{
    // Decodes both bf16 and f16 scales to float.
    return format == ScaleFormat::bf16 ? bf16ToFloat(value) : f16ToFloat(value);
}

// Integer dot product of one row's group with the token's group.
int32_t groupDot(const MatrixView &m, const uint8_t *group, int row, const int8_t *x)
{
    int32_t sum = 0;
    if (m.bits == 4) {
        for (int c = 0; c < m.groupSize / 8; ++c) {
            // Row r's 4 bytes sit at offset 4r of each 64-byte chunk. The low nibble of byte k is
            // column k, and the high nibble is column 4+k.
            const uint8_t *bytes = group + c * 64 + row * 4;
            for (int k = 0; k < 4; ++k) {
                sum += int32_t(bytes[k] & 0x0f) * x[8 * c + k];
                sum += int32_t(bytes[k] >> 4) * x[8 * c + 4 + k];
            }
        }
    } else {
        for (int c = 0; c < m.groupSize / 4; ++c) {
            const uint8_t *bytes = group + c * 64 + row * 4;
            // 8-bit weights multiply whole, since int32 has room and there is no 16-bit step.
            for (int k = 0; k < 4; ++k)
                sum += int32_t(bytes[k]) * x[4 * c + k];
        }
    }
    return sum;
}

void multiplyScalar(const MatrixView &m, int tileBegin, int tileEnd, const ActivationView &x, float *out,
                    size_t outStride)
{
    const int groups = m.groups();
    for (int tile = tileBegin; tile < tileEnd; ++tile) {
        for (int t = 0; t < x.tokens; ++t) {
            const int8_t *values = x.values + t * x.valueStride;
            const float *xScales = x.scales + t * x.groupStride;
            const float *xSums = x.sums + t * x.groupStride;
            for (int row = 0; row < tileRows; ++row) {
                float acc = 0;
                for (int g = 0; g < groups; ++g) {
                    const int32_t dot = groupDot(m, m.group(tile, g), row, values + size_t(g) * m.groupSize);
                    const float scale = scaleValue(m.scaleFormat, m.scales(tile, g)[row]);
                    const float bias = scaleValue(m.scaleFormat, m.biases(tile, g)[row]);
                    // Rounds in the same steps as the vector kernels: weight scale times token
                    // scale first, then one fused add for the integer sum and one for the bias
                    // times the token's group value.
                    acc = std::fma(float(dot), scale * xScales[g], acc);
                    acc = std::fma(bias, xSums[g], acc);
                }
                // Row `row` of the tile lands at tile·tileRows + row in token t's output row.
                out[t * outStride + size_t(tile) * tileRows + row] = acc;
            }
        }
    }
}

} // namespace

const Kernel &scalarKernel()
{
    static const Kernel kernel{"scalar", multiplyScalar, attentionDot<Generic>, attentionAddScaled<Generic>};
    return kernel;
}

} // namespace llm
