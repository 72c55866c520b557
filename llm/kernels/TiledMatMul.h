#pragma once

// The matrix product of every fast kernel, written once over a thin vector
// layer `Vec` of one instruction set. An ISA's file includes this after its
// target pragma, so the walk is compiled for that ISA; `Vec` is local to the
// file, so the instantiations of different files never meet at link time.
//
// What `Vec` provides (Floats: float lanes of rows, Sums: their int32 sums):
//   rowVectors               vectors of Floats holding a tile's rows
//   tokenBlock               tokens multiplied in one pass over a tile
//   load<Bits>(chunk)        a 64-byte chunk of weights, unpacked once for all tokens
//   accumulate<Bits>(sums, loaded, x)
//                            sums[v] += each row's columns of the chunk · x
//   loadScales<Format>(p)    the scales (or biases) of one vector's rows
//   zeroSums, zero, broadcast, multiply, multiplyAdd (fused), toFloat, store

#include "llm/Kernel.h"

namespace llm {

template <class Vec, int Bits, ScaleFormat Format, int Tokens>
void multiplyTile(const MatrixView &m, int tile, const ActivationView &x, int first, float *out, size_t outStride)
{
    constexpr int rowVectors = Vec::rowVectors;
    constexpr int lanes = tileRows / rowVectors;
    constexpr int chunkColumns = Bits == 4 ? 8 : 4;
    const int groups = m.groups();
    const int groupSize = m.groupSize;
    const uint8_t *block = m.group(tile, 0);

    typename Vec::Floats acc[Tokens][rowVectors];
    for (int t = 0; t < Tokens; ++t)
        for (int v = 0; v < rowVectors; ++v)
            acc[t][v] = Vec::zero();
    for (int g = 0; g < groups; ++g) {
        typename Vec::Sums sums[Tokens][rowVectors];
        for (int t = 0; t < Tokens; ++t)
            for (int v = 0; v < rowVectors; ++v)
                sums[t][v] = Vec::zeroSums();
        const int8_t *values = x.values + size_t(first) * x.valueStride + size_t(g) * groupSize;
        for (int c = 0; c < groupSize / chunkColumns; ++c, block += 64) {
            __builtin_prefetch(block + weightPrefetchBytes);
            const auto loaded = Vec::template load<Bits>(block);
            for (int t = 0; t < Tokens; ++t)
                Vec::template accumulate<Bits>(sums[t], loaded, values + t * x.valueStride + chunkColumns * c);
        }
        __builtin_prefetch(block + weightPrefetchBytes);
        const auto *scales = reinterpret_cast<const uint16_t *>(block);
        const uint16_t *biases = scales + tileRows;
        block += MatrixView::scaleBytes;
        for (int v = 0; v < rowVectors; ++v) {
            const auto scale = Vec::template loadScales<Format>(scales + lanes * v);
            const auto bias = Vec::template loadScales<Format>(biases + lanes * v);
            for (int t = 0; t < Tokens; ++t) {
                const size_t at = size_t(first + t) * x.groupStride + g;
                const auto combined = Vec::multiply(scale, Vec::broadcast(x.scales[at]));
                acc[t][v] = Vec::multiplyAdd(Vec::toFloat(sums[t][v]), combined, acc[t][v]);
                acc[t][v] = Vec::multiplyAdd(bias, Vec::broadcast(x.sums[at]), acc[t][v]);
            }
        }
    }
    for (int t = 0; t < Tokens; ++t)
        for (int v = 0; v < rowVectors; ++v)
            Vec::store(out + size_t(first + t) * outStride + size_t(tile) * tileRows + lanes * v, acc[t][v]);
}

// The last `tokens` (fewer than a block) tokens, in one pass.
template <class Vec, int Bits, ScaleFormat Format, int MaxTokens>
void multiplyTileRest(const MatrixView &m, int tile, const ActivationView &x, int first, int tokens, float *out,
                      size_t outStride)
{
    if constexpr (MaxTokens > 0) {
        if (tokens < MaxTokens)
            multiplyTileRest<Vec, Bits, Format, MaxTokens - 1>(m, tile, x, first, tokens, out, outStride);
        else
            multiplyTile<Vec, Bits, Format, MaxTokens>(m, tile, x, first, out, outStride);
    }
}

template <class Vec, int Bits, ScaleFormat Format>
void multiplyTiles(const MatrixView &m, int tileBegin, int tileEnd, const ActivationView &x, float *out,
                   size_t outStride)
{
    constexpr int block = Vec::tokenBlock;
    // The loads below ask for the lines weightPrefetchBytes ahead; the
    // range's first ones are asked for all at once here.
    prefetchTiles(m, tileBegin, tileEnd, weightPrefetchBytes);
    for (int tile = tileBegin; tile < tileEnd; ++tile) {
        int t = 0;
        for (; t + block <= x.tokens; t += block)
            multiplyTile<Vec, Bits, Format, block>(m, tile, x, t, out, outStride);
        multiplyTileRest<Vec, Bits, Format, block - 1>(m, tile, x, t, x.tokens - t, out, outStride);
    }
}

template <class Vec>
void multiplyTiled(const MatrixView &m, int tileBegin, int tileEnd, const ActivationView &x, float *out,
                   size_t outStride)
{
    const bool bf16 = m.scaleFormat == ScaleFormat::bf16;
    if (m.bits == 4)
        (bf16 ? multiplyTiles<Vec, 4, ScaleFormat::bf16> : multiplyTiles<Vec, 4, ScaleFormat::f16>)(
            m, tileBegin, tileEnd, x, out, outStride);
    else
        (bf16 ? multiplyTiles<Vec, 8, ScaleFormat::bf16> : multiplyTiles<Vec, 8, ScaleFormat::f16>)(
            m, tileBegin, tileEnd, x, out, outStride);
}

} // namespace llm
