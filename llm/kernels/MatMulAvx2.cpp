/*
 * Multiplies a matrix of 4- or 8-bit quantised weights by int8-quantised tokens with AVX2. The
 * weights are stored as 16-row tiles cut into groups, and each group has 16-bit scales and biases
 * for every row. multiplyAvx2 chooses one of four template instances by bit width and scale
 * format. multiplyTiles walks the requested tiles and gives multiplyTile tokens two at a time.
 * multiplyTile sums each group in int32 with maddubs and madd, then scales it into float and adds
 * a bias term, writing 16 floats per token and tile.
 */
#include "llm/MatMulKernel.h"

#include <immintrin.h>

// Only this file's own functions get AVX2 code (the includes above stay
// generic), and they run only after the CPU was checked.
#pragma GCC target("avx2,fma,f16c")

namespace llm {

namespace {

// Scales of 8 rows.
template <ScaleFormat Format>
inline __m256 loadScales(const uint16_t *values)
{
    // Reads 8 raw 16-bit values, one for each row of a half tile.
    const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i *>(values));
    // A bf16 value is the top half of a float32, so zero-extending to 32 bits and shifting left 16
    // gives the float exactly. f16 needs the F16C conversion instead.
    if constexpr (Format == ScaleFormat::bf16)
        return _mm256_castsi256_ps(_mm256_slli_epi32(_mm256_cvtepu16_epi32(raw), 16));
    else
        return _mm256_cvtph_ps(raw);
}

inline __m256i broadcast4(const int8_t *values)
{
    // Copies the token's 4 int8 values into every 32-bit lane, so each lane, which holds one row's
    // 4 weight bytes, meets the same 4 columns. memcpy reads them without alignment or aliasing
    // demands.
    int32_t word;
    __builtin_memcpy(&word, values, 4);
    return _mm256_set1_epi32(word);
}

// Σ over each row's 4 bytes of 8-bit weight·x. A whole byte times 127 could
// saturate the 16-bit pairs of maddubs, so the byte goes in as two nibbles.
inline __m256i eightBitDot(__m256i weights, __m256i x, __m256i lowNibbles, __m256i ones)
{
    const __m256i low = _mm256_and_si256(weights, lowNibbles);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(weights, 4), lowNibbles);
    const __m256i lowSum = _mm256_madd_epi16(_mm256_maddubs_epi16(low, x), ones);
    const __m256i highSum = _mm256_madd_epi16(_mm256_maddubs_epi16(high, x), ones);
    // Recombines the byte as low + 16·high. For byte 200 (8 + 16·12) and x = 127 this gives 1016 +
    // (1524 << 4) = 25400, which is 200·127.
    return _mm256_add_epi32(lowSum, _mm256_slli_epi32(highSum, 4));
}

// One tile (two halves of 8 rows) against `Tokens` tokens starting at `first`.
template <int Bits, ScaleFormat Format, int Tokens>
void multiplyTile(const MatrixView &m, int tile, const ActivationView &x, int first, float *out, size_t outStride)
{
    const int groups = m.groups();
    const int groupSize = m.groupSize;
    // A tile's weights form one contiguous block. The pointer then moves 64 bytes per chunk
    // through every group in turn, so the groups must be visited in order.
    const uint8_t *weights = m.weights + tile * m.tileBytes();
    // Scales and biases hold tileRows values per group, with a tile's groups stored back to back.
    const uint16_t *scales = m.scales + size_t(tile) * groups * tileRows;
    const uint16_t *biases = m.biases + size_t(tile) * groups * tileRows;
    const __m256i lowNibbles = _mm256_set1_epi8(0x0f);
    const __m256i ones = _mm256_set1_epi16(1);

    __m256 acc[Tokens][2];
    for (int t = 0; t < Tokens; ++t)
        acc[t][0] = acc[t][1] = _mm256_setzero_ps();
    for (int g = 0; g < groups; ++g) {
        // Integer sums start again in every group because each group has its own scale. The float
        // acc carries the total across groups.
        __m256i sums[Tokens][2];
        for (int t = 0; t < Tokens; ++t)
            sums[t][0] = sums[t][1] = _mm256_setzero_si256();
        // Activations of token `first` for group g. Token t lies t·valueStride further on.
        const int8_t *values = x.values + size_t(first) * x.valueStride + size_t(g) * groupSize;
        if constexpr (Bits == 4) {
            // A 4-bit chunk is 64 bytes: 4 bytes for each of the 16 rows, holding 8 columns as
            // nibbles.
            for (int c = 0; c < groupSize / 8; ++c, weights += 64) {
                // Hints the cache to fetch weights weightPrefetchBytes ahead of the current chunk.
                __builtin_prefetch(weights + weightPrefetchBytes);
                __m256i low[2], high[2];
                // Each chunk is unpacked once and reused for every token in the block.
                for (int h = 0; h < 2; ++h) {
                    const __m256i raw = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(weights + 32 * h));
                    low[h] = _mm256_and_si256(raw, lowNibbles);
                    high[h] = _mm256_and_si256(_mm256_srli_epi16(raw, 4), lowNibbles);
                }
                for (int t = 0; t < Tokens; ++t) {
                    const int8_t *tokenValues = values + t * x.valueStride + 8 * c;
                    const __m256i xLow = broadcast4(tokenValues), xHigh = broadcast4(tokenValues + 4);
                    for (int h = 0; h < 2; ++h) {
                        // Both products are at most 2·15·127, so their sum fits 16 bits.
                        const __m256i pairs = _mm256_add_epi16(_mm256_maddubs_epi16(low[h], xLow),
                                                               _mm256_maddubs_epi16(high[h], xHigh));
                        // madd with ones adds neighbouring 16-bit pairs, so each 32-bit lane
                        // collects one row's sum over the chunk's 8 columns.
                        sums[t][h] = _mm256_add_epi32(sums[t][h], _mm256_madd_epi16(pairs, ones));
                    }
                }
            }
        } else {
            // An 8-bit chunk is also 64 bytes but holds only 4 columns per row.
            for (int c = 0; c < groupSize / 4; ++c, weights += 64) {
                __builtin_prefetch(weights + weightPrefetchBytes);
                for (int t = 0; t < Tokens; ++t) {
                    const __m256i xs = broadcast4(values + t * x.valueStride + 4 * c);
                    for (int h = 0; h < 2; ++h) {
                        const __m256i raw = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(weights + 32 * h));
                        sums[t][h] = _mm256_add_epi32(sums[t][h], eightBitDot(raw, xs, lowNibbles, ones));
                    }
                }
            }
        }
        // Dequantise each half: the integer sum is multiplied by the weight scale times the
        // token's group scale. The bias is then added, multiplied by the token's group value from
        // x.sums.
        for (int h = 0; h < 2; ++h) {
            const __m256 scale = loadScales<Format>(scales + g * tileRows + 8 * h);
            const __m256 bias = loadScales<Format>(biases + g * tileRows + 8 * h);
            for (int t = 0; t < Tokens; ++t) {
                // A token's per-group values lie groupStride apart.
                const size_t at = size_t(first + t) * x.groupStride + g;
                const __m256 combined = _mm256_mul_ps(scale, _mm256_set1_ps(x.scales[at]));
                acc[t][h] = _mm256_fmadd_ps(_mm256_cvtepi32_ps(sums[t][h]), combined, acc[t][h]);
                acc[t][h] = _mm256_fmadd_ps(bias, _mm256_set1_ps(x.sums[at]), acc[t][h]);
            }
        }
    }
    // Half h writes rows 8h to 8h+7 of this tile's slice of the token's output row.
    for (int t = 0; t < Tokens; ++t)
        for (int h = 0; h < 2; ++h)
            _mm256_storeu_ps(out + size_t(first + t) * outStride + size_t(tile) * tileRows + 8 * h, acc[t][h]);
}

template <int Bits, ScaleFormat Format>
void multiplyTiles(const MatrixView &m, int tileBegin, int tileEnd, const ActivationView &x, float *out,
                   size_t outStride)
{
    for (int tile = tileBegin; tile < tileEnd; ++tile) {
        int t = 0;
        // Tokens go in pairs so that each unpacked chunk serves two of them. An odd count ends
        // with one single-token call, so 5 tokens run as 2, 2, 1.
        for (; t + 2 <= x.tokens; t += 2)
            multiplyTile<Bits, Format, 2>(m, tile, x, t, out, outStride);
        if (t < x.tokens)
            multiplyTile<Bits, Format, 1>(m, tile, x, t, out, outStride);
    }
}

void multiplyAvx2(const MatrixView &m, int tileBegin, int tileEnd, const ActivationView &x, float *out,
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

const MatMulKernel &avx2Kernel()
{
    // Built once on the first call and returned by reference afterwards.
    static const MatMulKernel kernel{"avx2", multiplyAvx2};
    return kernel;
}

} // namespace llm
