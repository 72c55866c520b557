#pragma once

#include "llm/Kernel.h"

#include <cstdint>
#include <string>

namespace llm {

class SafeTensors;
struct TensorView;
class ThreadPool;
class WeightArena;

// A linear layer's weight in MLX affine quantization, repacked at load into
// the tile layout of Kernel.h. Scales and biases keep their bf16/f16
// bits, so the numbers are exactly those of the file.
class QuantizedMatrix {
public:
    QuantizedMatrix() = default;

    // Reads NAME.weight, NAME.scales and NAME.biases for a (rows, cols)
    // matrix and checks their dtypes and shapes. The repacked copy lives in
    // `arena` (which must outlive the matrix); the source is read from the
    // file, not through its mapping.
    static QuantizedMatrix load(const SafeTensors &tensors, const std::string &name, int rows, int cols, int bits,
                                int groupSize, WeightArena &arena, ThreadPool &pool);
    struct SourceTensors {
        const TensorView &weight, &scales, &biases;
    };
    // NAME.weight, NAME.scales and NAME.biases; throws llm::Error unless they
    // have the dtypes and shapes of a (rows, cols) matrix. load() checks them
    // too; a caller checks every matrix with this before sizing the arena.
    static SourceTensors requireTensors(const SafeTensors &tensors, const std::string &name, int rows, int cols,
                                        int bits, int groupSize);
    // What load() takes from the arena for such a matrix.
    static size_t arenaBytes(int rows, int cols, int bits, int groupSize);

    int rows() const { return rows_; }
    int cols() const { return view_.cols; }
    int paddedRows() const { return view_.tiles * tileRows; }
    const MatrixView &view() const { return view_; }
    size_t bytes() const;

    // Row `row` as floats (scale * q + bias), for the embedding lookup.
    void dequantizeRow(int row, float *out) const;

private:
    int rows_ = 0;
    MatrixView view_;
};

} // namespace llm
