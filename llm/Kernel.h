#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace llm {

// The layout every kernel reads (written once at load by QuantizedMatrix):
// rows are grouped in tiles of `tileRows`; a tile stores its groups one after
// another, each as a block of 64-byte chunks holding a few consecutive
// columns of all its rows, so that one vector load feeds one integer dot
// product per row, followed by the group's scales and biases:
//   4 bits: chunk c of a group holds columns 8c..8c+7; byte 4r+k has column
//           8c+k of row r in its low nibble and column 8c+4+k in its high one.
//   8 bits: chunk c holds columns 4c..4c+3; byte 4r+k is column 4c+k of row r.
//   then `tileRows` 16-bit scales and `tileRows` 16-bit biases (one line).
// A task reads its tiles as one sequential stream: separate arrays of scales
// and biases were two more streams, and at eight threads the memory system
// kept fewer bytes of each in flight.
// Each row is w = scale * q + bias per group, as written by MLX.
constexpr int tileRows = 16;

// How far ahead of its loads a kernel asks for weights. The hardware
// prefetcher alone left decode a tenth slower than this.
constexpr int weightPrefetchBytes = 4096;

enum class ScaleFormat : uint8_t { bf16, f16 };

struct MatrixView {
    const uint8_t *data = nullptr;
    int tiles = 0;
    int cols = 0;
    int groupSize = 0;
    int bits = 0;
    ScaleFormat scaleFormat = ScaleFormat::bf16;

    int groups() const { return cols / groupSize; }
    size_t weightBytes() const { return size_t(tileRows) * groupSize * bits / 8; } // of a group
    static constexpr size_t scaleBytes = 2 * tileRows * sizeof(uint16_t);         // of a group
    size_t groupBytes() const { return weightBytes() + scaleBytes; }
    size_t tileBytes() const { return groupBytes() * groups(); }

    const uint8_t *group(int tile, int g) const { return data + size_t(tile) * tileBytes() + g * groupBytes(); }
    const uint16_t *scales(int tile, int g) const
    {
        return reinterpret_cast<const uint16_t *>(group(tile, g) + weightBytes());
    }
    const uint16_t *biases(int tile, int g) const { return scales(tile, g) + tileRows; }
};

// Asks for the first `bytes` of tiles [tileBegin, tileEnd).
inline void prefetchTiles(const MatrixView &m, int tileBegin, int tileEnd, size_t bytes)
{
    const uint8_t *begin = m.group(tileBegin, 0);
    const size_t size = std::min(bytes, size_t(tileEnd - tileBegin) * m.tileBytes());
    for (size_t at = 0; at < size; at += 64)
        __builtin_prefetch(begin + at);
}

// Activations of `tokens` tokens, each quantized per group of the matrix's
// group size: x[j] ≈ scale[g] * values[j]; `sums` holds scale[g] * Σ values
// of each group (for the bias term).
struct ActivationView {
    const int8_t *values = nullptr;
    const float *scales = nullptr;
    const float *sums = nullptr;
    int tokens = 0;
    size_t valueStride = 0; // per token
    size_t groupStride = 0; // per token, for scales and sums
};

// out[t * outStride + r] = row r of the matrix · token t, for the rows of
// tiles [tileBegin, tileEnd) (all `tileRows` rows of a tile are written).
// Per row and token the result is, group after group,
//   acc = fma(float(Σ q·x), scale·xscale, acc); acc = fma(bias, xsum, acc)
// so every kernel produces the same bits as the scalar one.
using MatMulFunction = void (*)(const MatrixView &matrix, int tileBegin, int tileEnd, const ActivationView &x,
                                float *out, size_t outStride);
// Attention's inner loops. dot sums in 16 partial sums, lane k taking
// elements k, k + 16, …, then the lanes in order and the tail; addScaled is
// to[i] += weight * from[i], unfused. So every kernel rounds as the scalar one.
using DotFunction = float (*)(const float *a, const float *b, int size);
using AddScaledFunction = void (*)(float *to, float weight, const float *from, int size);

// Every routine that has code for a particular instruction set, chosen
// together once at load.
struct Kernel {
    const char *name;
    MatMulFunction multiply;
    DotFunction dot;
    AddScaledFunction addScaled;
};

const Kernel &scalarKernel();
// The kernels this CPU can run, fastest first; the scalar one is always last.
std::vector<const Kernel *> supportedKernels();
const Kernel &bestKernel();
const Kernel *kernelNamed(const char *name); // null when not supported here

} // namespace llm
