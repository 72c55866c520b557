/*
 * Supplies the NEON dot-product building blocks as NeonVectors, a set of static operations on
 * 4-lane float and int vectors. It plugs them into the shared tiled matrix product and the
 * attention loops to form the "neon-dotprod" kernel. load unpacks a 64-byte chunk into nibbles for
 * all four 4-row quarters. accumulate multiplies them with a token's activations into four int32
 * sums, and the float helpers apply the scales.
 */
#include "llm/Kernel.h"

#include <arm_neon.h>

// Only this file's own functions use the dot-product instructions, and they
// run only after the CPU was checked.
#pragma GCC target("arch=armv8.2-a+dotprod")

#include "llm/kernels/AttentionLoops.h"
#include "llm/kernels/TiledMatMul.h"

namespace llm {

namespace {

inline int8x16_t broadcast4(const int8_t *values)
{
    int32_t word;
    __builtin_memcpy(&word, values, 4);
    return vreinterpretq_s8_s32(vdupq_n_s32(word));
}

// A tile's 16 rows in four vectors of 4. The dot product is signed × signed,
// so weights are below 128 only as nibbles: 8-bit weights go in as two.
struct NeonVectors {
    using Floats = float32x4_t;
    using Sums = int32x4_t;
    // Four vectors of 4 floats cover the 16 rows. tokenBlock is 1, where AVX2 uses 2 and AVX-512
    // uses 8.
    static constexpr int rowVectors = 4;
    static constexpr int tokenBlock = 1;

    struct Nibbles {
        int8x16_t low[4], high[4];
    };

    // Both widths unpack the same way; Bits changes only accumulate.
    template <int Bits>
    static Nibbles load(const uint8_t *chunk)
    {
        const uint8x16_t lowNibbles = vdupq_n_u8(0x0f);
        Nibbles nibbles;
        for (int q = 0; q < 4; ++q) {
            const uint8x16_t raw = vld1q_u8(chunk + 16 * q);
            nibbles.low[q] = vreinterpretq_s8_u8(vandq_u8(raw, lowNibbles));
            // The shift leaves 0-15, so high nibbles need no mask.
            nibbles.high[q] = vreinterpretq_s8_u8(vshrq_n_u8(raw, 4));
        }
        return nibbles;
    }

    template <int Bits>
    static void accumulate(Sums *sums, const Nibbles &loaded, const int8_t *x)
    {
        for (int q = 0; q < 4; ++q) {
            // In 4-bit, low nibbles meet x[0..3] and high nibbles meet x[4..7].
            if constexpr (Bits == 4) {
                sums[q] = vdotq_s32(sums[q], loaded.low[q], broadcast4(x));
                sums[q] = vdotq_s32(sums[q], loaded.high[q], broadcast4(x + 4));
            } else {
                const int8x16_t xs = broadcast4(x);
                // vdotq is signed and would read bytes 128-255 as negative. So 16 times the
                // high-nibble sum plus the low-nibble sum rebuilds the byte's product.
                const int32x4_t highSum = vdotq_s32(vdupq_n_s32(0), loaded.high[q], xs);
                sums[q] = vaddq_s32(vdotq_s32(sums[q], loaded.low[q], xs), vshlq_n_s32(highSum, 4));
            }
        }
    }

    template <ScaleFormat Format>
    static Floats loadScales(const uint16_t *values)
    {
        const uint16x4_t raw = vld1_u16(values);
        if constexpr (Format == ScaleFormat::bf16)
            return vreinterpretq_f32_u32(vshll_n_u16(raw, 16));
        else
            return vcvt_f32_f16(vreinterpret_f16_u16(raw));
    }

    static Sums zeroSums() { return vdupq_n_s32(0); }
    static Floats zero() { return vdupq_n_f32(0); }
    static Floats broadcast(float value) { return vdupq_n_f32(value); }
    static Floats multiply(Floats a, Floats b) { return vmulq_f32(a, b); }
    // vfmaq_f32 takes the addend first, so this returns a·b + c.
    static Floats multiplyAdd(Floats a, Floats b, Floats c) { return vfmaq_f32(c, a, b); }
    static Floats toFloat(Sums sums) { return vcvtq_f32_s32(sums); }
    static void store(float *out, Floats values) { vst1q_f32(out, values); }
};

} // namespace

const Kernel &neonDotKernel()
{
    // A function-local static, built once on first use.
    static const Kernel kernel{"neon-dotprod", multiplyTiled<NeonVectors>, attentionDot<NeonVectors>,
                               attentionAddScaled<NeonVectors>};
    return kernel;
}

} // namespace llm
