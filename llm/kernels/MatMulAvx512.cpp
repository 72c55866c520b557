/*
 * Computes the same quantised matrix product in 512-bit registers. A whole 16-row tile chunk of 64
 * bytes fits in one vector. VNNI's dpbusd multiplies unsigned weight bytes by signed token bytes
 * and adds each four products straight into a 32-bit lane. multiplyAvx512 selects the width and
 * scale format, and multiplyTiles splits the tokens into blocks of up to 8. multiplyTile
 * accumulates each group in int32 before scaling it into float.
 */
#include "llm/MatMulKernel.h"

#include <immintrin.h>

// Only this file's own functions get AVX-512 code (the includes above stay
// generic), and they run only after the CPU was checked.
#pragma GCC target("avx512f,avx512bw,avx512vl,avx512vnni,fma,f16c")
// GCC 12's own AVX-512 headers trip this warning on their undefined vectors.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace llm {

namespace {

template <ScaleFormat Format>
inline __m512 loadScales(const uint16_t *values)
{
    // 16 scales in 32 bytes, one for each row of the tile.
    const __m256i raw = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(values));
    // Shifting a bf16 value into the upper half of a 32-bit lane yields the same float. f16 goes
    // through the hardware conversion.
    if constexpr (Format == ScaleFormat::bf16)
        return _mm512_castsi512_ps(_mm512_slli_epi32(_mm512_cvtepu16_epi32(raw), 16));
    else
        return _mm512_cvtph_ps(raw);
}

inline __m512i broadcast4(const int8_t *values)
{
    // Puts 4 int8 activations in every 32-bit lane, pairing them with each row's 4 weight bytes.
    int32_t word;
    __builtin_memcpy(&word, values, 4);
    return _mm512_set1_epi32(word);
}

// One tile against `Tokens` consecutive tokens starting at `first`: each
// 64-byte chunk is loaded and unpacked once for all of them.
template <int Bits, ScaleFormat Format, int Tokens>
void multiplyTile(const MatrixView &m, int tile, const ActivationView &x, int first, float *out, size_t outStride)
{
    const int groups = m.groups();
    const int groupSize = m.groupSize;
    // The tile's chunks are 64 bytes each and are walked group after group, so g must run in
    // order.
    const uint8_t *weights = m.weights + tile * m.tileBytes();
    const uint16_t *scales = m.scales + size_t(tile) * groups * tileRows;
    const uint16_t *biases = m.biases + size_t(tile) * groups * tileRows;
    const __m512i lowNibbles = _mm512_set1_epi8(0x0f);

    __m512 acc[Tokens];
    for (int t = 0; t < Tokens; ++t)
        acc[t] = _mm512_setzero_ps();
    for (int g = 0; g < groups; ++g) {
        // Integer sums start again in every group because the scale changes per group.
        __m512i sums[Tokens];
        for (int t = 0; t < Tokens; ++t)
            sums[t] = _mm512_setzero_si512();
        const int8_t *values = x.values + size_t(first) * x.valueStride + size_t(g) * groupSize;
        if constexpr (Bits == 4) {
            // In 4-bit, each chunk holds 8 columns: low nibbles are columns 0-3 and high nibbles
            // 4-7.
            for (int c = 0; c < groupSize / 8; ++c, weights += 64) {
                __builtin_prefetch(weights + weightPrefetchBytes);
                const __m512i raw = _mm512_loadu_si512(weights);
                const __m512i low = _mm512_and_si512(raw, lowNibbles);
                const __m512i high = _mm512_and_si512(_mm512_srli_epi16(raw, 4), lowNibbles);
                for (int t = 0; t < Tokens; ++t) {
                    const int8_t *tokenValues = values + t * x.valueStride + 8 * c;
                    // dpbusd adds 4 products of at most 15·127 into 32 bits, so nothing saturates.
                    sums[t] = _mm512_dpbusd_epi32(sums[t], low, broadcast4(tokenValues));
                    sums[t] = _mm512_dpbusd_epi32(sums[t], high, broadcast4(tokenValues + 4));
                }
            }
        } else {
            // In 8-bit, the bytes go into dpbusd whole, 4 columns per chunk. Even 4·255·(−128) is
            // far inside int32, so no nibble split is needed.
            for (int c = 0; c < groupSize / 4; ++c, weights += 64) {
                __builtin_prefetch(weights + weightPrefetchBytes);
                const __m512i raw = _mm512_loadu_si512(weights);
                for (int t = 0; t < Tokens; ++t)
                    sums[t] = _mm512_dpbusd_epi32(sums[t], raw, broadcast4(values + t * x.valueStride + 4 * c));
            }
        }
        // A single load each of scale and bias covers all 16 rows.
        const __m512 scale = loadScales<Format>(scales + g * tileRows);
        const __m512 bias = loadScales<Format>(biases + g * tileRows);
        for (int t = 0; t < Tokens; ++t) {
            const size_t at = size_t(first + t) * x.groupStride + g;
            // Weight scale times the token's group scale multiplies the integer sum. The bias is
            // then added, multiplied by the token's group value from x.sums.
            const __m512 combined = _mm512_mul_ps(scale, _mm512_set1_ps(x.scales[at]));
            acc[t] = _mm512_fmadd_ps(_mm512_cvtepi32_ps(sums[t]), combined, acc[t]);
            acc[t] = _mm512_fmadd_ps(bias, _mm512_set1_ps(x.sums[at]), acc[t]);
        }
    }
    // Writes the 16 rows of this tile into each token's output row.
    for (int t = 0; t < Tokens; ++t)
        _mm512_storeu_ps(out + size_t(first + t) * outStride + size_t(tile) * tileRows, acc[t]);
}

template <int Bits, ScaleFormat Format>
void multiplyTiles(const MatrixView &m, int tileBegin, int tileEnd, const ActivationView &x, float *out,
                   size_t outStride)
{
    // Tokens per call. multiplyTile sizes its accumulator and sum arrays by this template
    // argument.
    constexpr int block = 8;
    for (int tile = tileBegin; tile < tileEnd; ++tile) {
        int t = 0;
        for (; t + block <= x.tokens; t += block)
            multiplyTile<Bits, Format, block>(m, tile, x, t, out, outStride);
        // The remainder gets an instance of exactly its size, so 19 tokens run as 8, 8, then case
        // 3. A multiple of 8 reaches default and does nothing more.
        switch (x.tokens - t) {
        case 7: multiplyTile<Bits, Format, 7>(m, tile, x, t, out, outStride); break;
        case 6: multiplyTile<Bits, Format, 6>(m, tile, x, t, out, outStride); break;
        case 5: multiplyTile<Bits, Format, 5>(m, tile, x, t, out, outStride); break;
        case 4: multiplyTile<Bits, Format, 4>(m, tile, x, t, out, outStride); break;
        case 3: multiplyTile<Bits, Format, 3>(m, tile, x, t, out, outStride); break;
        case 2: multiplyTile<Bits, Format, 2>(m, tile, x, t, out, outStride); break;
        case 1: multiplyTile<Bits, Format, 1>(m, tile, x, t, out, outStride); break;
        default: break;
        }
    }
}

void multiplyAvx512(const MatrixView &m, int tileBegin, int tileEnd, const ActivationView &x, float *out,
                    size_t outStride)
{
    const bool bf16 = m.scaleFormat == ScaleFormat::bf16;
    // Any width other than 4 takes the 8-bit path.
    if (m.bits == 4)
        (bf16 ? multiplyTiles<4, ScaleFormat::bf16> : multiplyTiles<4, ScaleFormat::f16>)(m, tileBegin, tileEnd, x,
                                                                                            out, outStride);
    else
        (bf16 ? multiplyTiles<8, ScaleFormat::bf16> : multiplyTiles<8, ScaleFormat::f16>)(m, tileBegin, tileEnd, x,
                                                                                            out, outStride);
}

} // namespace

const MatMulKernel &avx512VnniKernel()
{
    // Built once on the first call.
    static const MatMulKernel kernel{"avx512-vnni", multiplyAvx512};
    return kernel;
}

} // namespace llm
