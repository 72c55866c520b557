/*
 * Computes the quantised matrix product with NEON's signed dot-product instruction. multiplyNeon
 * selects the bit width and scale format, and multiplyTiles runs each token of each tile
 * separately. multiplyTile splits the 16-row tile into four 16-byte quarters of 4 rows each. It
 * sums every group in int32, then applies the group's scales and bias in float.
 */
#include "llm/MatMulKernel.h"

#include <arm_neon.h>

// Only this file's own functions use the dot-product instructions, and they
// run only after the CPU was checked.
#pragma GCC target("arch=armv8.2-a+dotprod")

namespace llm {

namespace {

template <ScaleFormat Format>
inline float32x4_t loadScales(const uint16_t *values)
{
    // Loads 4 values, one for each row in a quarter.
    const uint16x4_t raw = vld1_u16(values);
    // vshll widens each bf16 value and shifts it into the top 16 bits, which is its float bit
    // pattern. f16 values are converted instead.
    if constexpr (Format == ScaleFormat::bf16)
        return vreinterpretq_f32_u32(vshll_n_u16(raw, 16));
    else
        return vcvt_f32_f16(vreinterpret_f16_u16(raw));
}

inline int8x16_t broadcast4(const int8_t *values)
{
    // Copies 4 activations into each 32-bit lane, so vdotq pairs them with each row's 4 bytes.
    int32_t word;
    __builtin_memcpy(&word, values, 4);
    return vreinterpretq_s8_s32(vdupq_n_s32(word));
}

// One tile (four quarters of 4 rows) against one token. Weights are below
// 128 only as nibbles, so 8-bit weights go in as two nibbles for the signed
// dot product.
template <int Bits, ScaleFormat Format>
void multiplyTile(const MatrixView &m, int tile, const ActivationView &x, int token, float *out, size_t outStride)
{
    const int groups = m.groups();
    const int groupSize = m.groupSize;
    // The tile's chunks are contiguous, 64 bytes each, and are used up group by group.
    const uint8_t *weights = m.weights + tile * m.tileBytes();
    const uint16_t *scales = m.scales + size_t(tile) * groups * tileRows;
    const uint16_t *biases = m.biases + size_t(tile) * groups * tileRows;
    const uint8x16_t lowNibbles = vdupq_n_u8(0x0f);
    const int8_t *tokenValues = x.values + size_t(token) * x.valueStride;

    float32x4_t acc[4];
    for (int q = 0; q < 4; ++q)
        acc[q] = vdupq_n_f32(0);
    for (int g = 0; g < groups; ++g) {
        int32x4_t sums[4];
        for (int q = 0; q < 4; ++q)
            sums[q] = vdupq_n_s32(0);
        const int8_t *values = tokenValues + size_t(g) * groupSize;
        // A 64-byte chunk carries 8 columns as nibbles or 4 columns as whole bytes.
        const int chunkColumns = Bits == 4 ? 8 : 4;
        for (int c = 0; c < groupSize / chunkColumns; ++c, weights += 64) {
            __builtin_prefetch(weights + weightPrefetchBytes);
            for (int q = 0; q < 4; ++q) {
                // Quarter q holds rows 4q to 4q+3, with 4 bytes each.
                const uint8x16_t raw = vld1q_u8(weights + 16 * q);
                const int8x16_t low = vreinterpretq_s8_u8(vandq_u8(raw, lowNibbles));
                // Shifting an unsigned byte right by 4 leaves 0-15, so the high nibble needs no
                // mask.
                const int8x16_t high = vreinterpretq_s8_u8(vshrq_n_u8(raw, 4));
                if constexpr (Bits == 4) {
                    sums[q] = vdotq_s32(sums[q], low, broadcast4(values + 8 * c));
                    sums[q] = vdotq_s32(sums[q], high, broadcast4(values + 8 * c + 4));
                } else {
                    const int8x16_t xs = broadcast4(values + 4 * c);
                    // The high nibbles' sum starts from zero so that it alone can be scaled by 16.
                    // Byte 200, for example, splits as 8 + 16·12.
                    const int32x4_t highSum = vdotq_s32(vdupq_n_s32(0), high, xs);
                    sums[q] = vaddq_s32(vdotq_s32(sums[q], low, xs), vshlq_n_s32(highSum, 4));
                }
            }
        }
        // Index of this token's scale and sum for group g. It is the same for all four quarters.
        const size_t at = size_t(token) * x.groupStride + g;
        for (int q = 0; q < 4; ++q) {
            const float32x4_t scale = loadScales<Format>(scales + g * tileRows + 4 * q);
            const float32x4_t bias = loadScales<Format>(biases + g * tileRows + 4 * q);
            const float32x4_t combined = vmulq_n_f32(scale, x.scales[at]);
            acc[q] = vfmaq_f32(acc[q], vcvtq_f32_s32(sums[q]), combined);
            // The result is integer sum × weight scale × token scale, plus bias × the token's
            // group value from x.sums.
            acc[q] = vfmaq_f32(acc[q], bias, vdupq_n_f32(x.sums[at]));
        }
    }
    for (int q = 0; q < 4; ++q)
        vst1q_f32(out + size_t(token) * outStride + size_t(tile) * tileRows + 4 * q, acc[q]);
}

template <int Bits, ScaleFormat Format>
void multiplyTiles(const MatrixView &m, int tileBegin, int tileEnd, const ActivationView &x, float *out,
                   size_t outStride)
{
    // One token per call, so each token reads the tile's weights again.
    for (int tile = tileBegin; tile < tileEnd; ++tile)
        for (int t = 0; t < x.tokens; ++t)
            multiplyTile<Bits, Format>(m, tile, x, t, out, outStride);
}

void multiplyNeon(const MatrixView &m, int tileBegin, int tileEnd, const ActivationView &x, float *out,
                  size_t outStride)
{
    const bool bf16 = m.scaleFormat == ScaleFormat::bf16;
    if (m.bits == 4)
        (bf16 ? multiplyTiles<4, ScaleFormat::bf16> : multiplyTiles<4, ScaleFormat::f16>)(m, tileBegin, tileEnd, x,
                                                                                            out, outStride);
    else
        (bf16 ? multiplyTiles<8, ScaleFormat::bf16> : multiplyTiles<8, ScaleFormat::f16>)(m, tileBegin, tileEnd, x,
                                                                                            out, outStride);
}

} // namespace

const MatMulKernel &neonDotKernel()
{
    static const MatMulKernel kernel{"neon-dotprod", multiplyNeon};
    return kernel;
}

} // namespace llm
