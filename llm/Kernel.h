#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace llm {

// The layout every kernel reads (written once at load by QuantizedMatrix):
// rows are grouped in tiles of `tileRows`; a tile stores, group after group,
// 64-byte chunks holding a few consecutive columns of all its rows, so that
// one vector load feeds one integer dot product per row:
//   4 bits: chunk c of a group holds columns 8c..8c+7; byte 4r+k has column
//           8c+k of row r in its low nibble and column 8c+4+k in its high one.
//   8 bits: chunk c holds columns 4c..4c+3; byte 4r+k is column 4c+k of row r.
// Scales and biases of a tile's group are `tileRows` consecutive 16-bit values.
// Each row is w = scale * q + bias per group, as written by MLX.
constexpr int tileRows = 16;

// How far ahead of its loads a kernel asks for weights. The hardware
// prefetcher alone left decode a tenth slower than this.
constexpr int weightPrefetchBytes = 4096;

enum class ScaleFormat : uint8_t { bf16, f16 };

struct MatrixView {
    const uint8_t *weights = nullptr;
    const uint16_t *scales = nullptr;
    const uint16_t *biases = nullptr;
    int tiles = 0;
    int cols = 0;
    int groupSize = 0;
    int bits = 0;
    ScaleFormat scaleFormat = ScaleFormat::bf16;

    int groups() const { return cols / groupSize; }
    size_t groupBytes() const { return size_t(tileRows) * groupSize * bits / 8; }
    size_t tileBytes() const { return groupBytes() * groups(); }
};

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
