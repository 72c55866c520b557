#include "llm/Kernel.h"

#include <immintrin.h>

// Only this file's own functions get AVX-512 code (the includes above stay
// generic), and they run only after the CPU was checked.
#pragma GCC target("avx512f,avx512bw,avx512vl,avx512vnni,fma,f16c")
// GCC 12's own AVX-512 headers trip this warning on their undefined vectors.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "llm/kernels/AttentionLoops.h"
#include "llm/kernels/TiledMatMul.h"

namespace llm {

namespace {

inline __m512i broadcast4(const int8_t *values)
{
    int32_t word;
    __builtin_memcpy(&word, values, 4);
    return _mm512_set1_epi32(word);
}

// A tile's 16 rows in one vector; a chunk is one load, and VNNI multiplies
// unsigned weights by signed activations directly (8-bit weights too).
struct Avx512Vectors {
    using Floats = __m512;
    using Sums = __m512i;
    static constexpr int rowVectors = 1;
    static constexpr int tokenBlock = 8;

    struct Nibbles {
        __m512i low, high;
    };

    template <int Bits>
    static auto load(const uint8_t *chunk)
    {
        const __m512i raw = _mm512_loadu_si512(chunk);
        if constexpr (Bits == 4) {
            const __m512i lowNibbles = _mm512_set1_epi8(0x0f);
            return Nibbles{_mm512_and_si512(raw, lowNibbles), _mm512_and_si512(_mm512_srli_epi16(raw, 4), lowNibbles)};
        } else {
            return raw;
        }
    }

    template <int Bits>
    static void accumulate(Sums *sums, const auto &loaded, const int8_t *x)
    {
        if constexpr (Bits == 4) {
            sums[0] = _mm512_dpbusd_epi32(sums[0], loaded.low, broadcast4(x));
            sums[0] = _mm512_dpbusd_epi32(sums[0], loaded.high, broadcast4(x + 4));
        } else {
            sums[0] = _mm512_dpbusd_epi32(sums[0], loaded, broadcast4(x));
        }
    }

    template <ScaleFormat Format>
    static Floats loadScales(const uint16_t *values)
    {
        const __m256i raw = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(values));
        if constexpr (Format == ScaleFormat::bf16)
            return _mm512_castsi512_ps(_mm512_slli_epi32(_mm512_cvtepu16_epi32(raw), 16));
        else
            return _mm512_cvtph_ps(raw);
    }

    static Sums zeroSums() { return _mm512_setzero_si512(); }
    static Floats zero() { return _mm512_setzero_ps(); }
    static Floats broadcast(float value) { return _mm512_set1_ps(value); }
    static Floats multiply(Floats a, Floats b) { return _mm512_mul_ps(a, b); }
    static Floats multiplyAdd(Floats a, Floats b, Floats c) { return _mm512_fmadd_ps(a, b, c); }
    static Floats toFloat(Sums sums) { return _mm512_cvtepi32_ps(sums); }
    static void store(float *out, Floats values) { _mm512_storeu_ps(out, values); }
};

} // namespace

const Kernel &avx512VnniKernel()
{
    static const Kernel kernel{"avx512-vnni", multiplyTiled<Avx512Vectors>, attentionDot<Avx512Vectors>,
                               attentionAddScaled<Avx512Vectors>};
    return kernel;
}

} // namespace llm
