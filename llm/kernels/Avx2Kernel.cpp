#include "llm/Kernel.h"

#include <immintrin.h>

// Only this file's own functions get AVX2 code (the includes above stay
// generic), and they run only after the CPU was checked.
#pragma GCC target("avx2,fma,f16c")

#include "llm/kernels/AttentionLoops.h"
#include "llm/kernels/TiledMatMul.h"

namespace llm {

namespace {

inline __m256i broadcast4(const int8_t *values)
{
    int32_t word;
    __builtin_memcpy(&word, values, 4);
    return _mm256_set1_epi32(word);
}

// A tile's 16 rows in two vectors of 8. maddubs multiplies unsigned by signed
// bytes into saturating 16-bit pairs, so weights go in as nibbles: 15·127
// twice still fits, a whole byte times 127 might not.
struct Avx2Vectors {
    using Floats = __m256;
    using Sums = __m256i;
    static constexpr int rowVectors = 2;
    static constexpr int tokenBlock = 2;

    struct Nibbles {
        __m256i low[2], high[2];
    };

    template <int Bits>
    static Nibbles load(const uint8_t *chunk)
    {
        const __m256i lowNibbles = _mm256_set1_epi8(0x0f);
        Nibbles nibbles;
        for (int h = 0; h < 2; ++h) {
            const __m256i raw = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(chunk + 32 * h));
            nibbles.low[h] = _mm256_and_si256(raw, lowNibbles);
            nibbles.high[h] = _mm256_and_si256(_mm256_srli_epi16(raw, 4), lowNibbles);
        }
        return nibbles;
    }

    template <int Bits>
    static void accumulate(Sums *sums, const Nibbles &loaded, const int8_t *x)
    {
        const __m256i ones = _mm256_set1_epi16(1);
        if constexpr (Bits == 4) {
            // Low nibbles hold columns 0-3 of the chunk, high ones 4-7.
            const __m256i xLow = broadcast4(x), xHigh = broadcast4(x + 4);
            for (int h = 0; h < 2; ++h) {
                const __m256i pairs = _mm256_add_epi16(_mm256_maddubs_epi16(loaded.low[h], xLow),
                                                       _mm256_maddubs_epi16(loaded.high[h], xHigh));
                sums[h] = _mm256_add_epi32(sums[h], _mm256_madd_epi16(pairs, ones));
            }
        } else {
            // Both nibbles of a byte meet the same column: byte = low + 16·high.
            const __m256i xs = broadcast4(x);
            for (int h = 0; h < 2; ++h) {
                const __m256i lowSum = _mm256_madd_epi16(_mm256_maddubs_epi16(loaded.low[h], xs), ones);
                const __m256i highSum = _mm256_madd_epi16(_mm256_maddubs_epi16(loaded.high[h], xs), ones);
                sums[h] = _mm256_add_epi32(sums[h], _mm256_add_epi32(lowSum, _mm256_slli_epi32(highSum, 4)));
            }
        }
    }

    template <ScaleFormat Format>
    static Floats loadScales(const uint16_t *values)
    {
        const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i *>(values));
        if constexpr (Format == ScaleFormat::bf16)
            return _mm256_castsi256_ps(_mm256_slli_epi32(_mm256_cvtepu16_epi32(raw), 16));
        else
            return _mm256_cvtph_ps(raw);
    }

    static Sums zeroSums() { return _mm256_setzero_si256(); }
    static Floats zero() { return _mm256_setzero_ps(); }
    static Floats broadcast(float value) { return _mm256_set1_ps(value); }
    static Floats multiply(Floats a, Floats b) { return _mm256_mul_ps(a, b); }
    static Floats multiplyAdd(Floats a, Floats b, Floats c) { return _mm256_fmadd_ps(a, b, c); }
    static Floats toFloat(Sums sums) { return _mm256_cvtepi32_ps(sums); }
    static void store(float *out, Floats values) { _mm256_storeu_ps(out, values); }
};

} // namespace

const Kernel &avx2Kernel()
{
    static const Kernel kernel{"avx2", multiplyTiled<Avx2Vectors>, attentionDot<Avx2Vectors>,
                               attentionAddScaled<Avx2Vectors>};
    return kernel;
}

} // namespace llm
