#include "llm/QuantizedMatrix.h"

#include "llm/Error.h"
#include "llm/HalfFloat.h"
#include "llm/SafeTensors.h"
#include "llm/ThreadPool.h"
#include "llm/WeightArena.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>
#include <span>
#include <vector>

namespace llm {

namespace {

// Source bytes a thread copies and repacks at a time: a few tiles, within
// the core's L2 cache.
constexpr size_t sourceBlockBytes = 256 << 10;

// The first exception thrown by tasks on the pool, to be rethrown by the
// caller once all tasks have returned (a task must not throw).
class FirstError {
public:
    template <typename Step>
    bool capture(Step &&step)
    {
        try {
            step();
            return true;
        } catch (...) {
            std::lock_guard lock(mutex_);
            if (!error_)
                error_ = std::current_exception();
            return false;
        }
    }
    void rethrow() const
    {
        if (error_)
            std::rethrow_exception(error_);
    }

private:
    std::mutex mutex_;
    std::exception_ptr error_;
};

// Four nibbles (bits 0-15) into the low halves of four bytes.
uint32_t spreadNibbles(uint32_t x)
{
    x = (x | (x << 8)) & 0x00ff00ffu;
    return (x | (x << 4)) & 0x0f0f0f0fu;
}

// MLX packs 8 nibbles per word, column j in bits 4*(j%8); a chunk byte k
// holds columns k (low nibble) and k+4 (high nibble) of those 8.
uint32_t interleaveNibbles(uint32_t word) { return spreadNibbles(word & 0xffff) | spreadNibbles(word >> 16) << 4; }

} // namespace

QuantizedMatrix::SourceTensors QuantizedMatrix::requireTensors(const SafeTensors &tensors, const std::string &name,
                                                               int rows, int cols, int bits, int groupSize)
{
    const int64_t wordsPerRow = int64_t(cols) * bits / 32, groups = cols / groupSize;
    const TensorView &weight = tensors.require(name + ".weight", {DType::u32}, {rows, wordsPerRow});
    const TensorView &scales = tensors.require(name + ".scales", {DType::bf16, DType::f16}, {rows, groups});
    const TensorView &biases = tensors.require(name + ".biases", {scales.dtype}, {rows, groups});
    return {weight, scales, biases};
}

QuantizedMatrix QuantizedMatrix::load(const SafeTensors &tensors, const std::string &name, int rows, int cols,
                                      int bits, int groupSize, WeightArena &arena, ThreadPool &pool)
{
    const auto [weight, scales, biases] = requireTensors(tensors, name, rows, cols, bits, groupSize);
    const int groups = cols / groupSize;

    QuantizedMatrix matrix;
    matrix.rows_ = rows;
    MatrixView &view = matrix.view_;
    view.tiles = (rows + tileRows - 1) / tileRows;
    view.cols = cols;
    view.groupSize = groupSize;
    view.bits = bits;
    view.scaleFormat = scales.dtype == DType::bf16 ? ScaleFormat::bf16 : ScaleFormat::f16;
    auto *out = reinterpret_cast<uint8_t *>(arena.allocate(view.tileBytes() * view.tiles));
    view.data = out;

    // Word m of a row goes to chunk m mod (chunks of a group) of group
    // m / (chunks of a group), at the row's 4 bytes. Rows past the end of the
    // matrix get zero weights, scales and biases. The source rows of a block
    // of tiles are copied into a per-thread buffer first: reading the page
    // cache through the mapping cost a page fault and TLB misses per 4 KiB.
    const size_t rowWords = size_t(cols) * bits / 32, tileSourceBytes = size_t(tileRows) * (rowWords * 4 + 4 * groups);
    const int tilesPerBlock = int(std::max<size_t>(1, sourceBlockBytes / tileSourceBytes));
    const int blocks = (view.tiles + tilesPerBlock - 1) / tilesPerBlock;
    FirstError error;
    pool.parallelFor(blocks, [&](int block) {
        const int firstTile = block * tilesPerBlock, endTile = std::min(view.tiles, firstTile + tilesPerBlock);
        const int firstRow = firstTile * tileRows, sourceRows = std::min(rows, endTile * tileRows) - firstRow;
        thread_local std::vector<uint32_t> weightRows;
        thread_local std::vector<uint16_t> scaleRows, biasRows;
        weightRows.resize(size_t(sourceRows) * rowWords);
        scaleRows.resize(size_t(sourceRows) * groups);
        biasRows.resize(size_t(sourceRows) * groups);
        if (!error.capture([&] {
                tensors.read(weight, size_t(firstRow) * rowWords * 4, std::as_writable_bytes(std::span(weightRows)));
                tensors.read(scales, size_t(firstRow) * groups * 2, std::as_writable_bytes(std::span(scaleRows)));
                tensors.read(biases, size_t(firstRow) * groups * 2, std::as_writable_bytes(std::span(biasRows)));
            }))
            return;
        for (int tile = firstTile; tile < endTile; ++tile) {
            const int firstTileRow = (tile - firstTile) * tileRows;
            const int presentRows = std::clamp(sourceRows - firstTileRow, 0, tileRows);
            const uint32_t *source = weightRows.data() + size_t(firstTileRow) * rowWords;
            // One 64-byte line at a time, so every write fills a cache line.
            const size_t groupWords = rowWords / groups;
            for (int g = 0; g < groups; ++g) {
                uint8_t *group = out + size_t(tile) * view.tileBytes() + g * view.groupBytes();
                for (size_t c = 0; c < groupWords; ++c) {
                    uint32_t chunk[tileRows] = {};
                    for (int r = 0; r < presentRows; ++r) {
                        const uint32_t word = source[size_t(r) * rowWords + g * groupWords + c];
                        chunk[r] = bits == 4 ? interleaveNibbles(word) : word;
                    }
                    std::memcpy(group + c * 64, chunk, sizeof chunk);
                }
                uint16_t scalesAndBiases[2 * tileRows] = {};
                for (int r = 0; r < presentRows; ++r) {
                    const size_t at = size_t(firstTileRow + r) * groups + g;
                    scalesAndBiases[r] = scaleRows[at];
                    scalesAndBiases[tileRows + r] = biasRows[at];
                }
                std::memcpy(group + view.weightBytes(), scalesAndBiases, sizeof scalesAndBiases);
            }
        }
    });
    error.rethrow();
    return matrix;
}

size_t QuantizedMatrix::arenaBytes(int rows, int cols, int bits, int groupSize)
{
    MatrixView view;
    view.tiles = (rows + tileRows - 1) / tileRows;
    view.cols = cols;
    view.groupSize = groupSize;
    view.bits = bits;
    return WeightArena::roundedSize(view.tileBytes() * view.tiles);
}

size_t QuantizedMatrix::bytes() const { return rows_ == 0 ? 0 : view_.tileBytes() * view_.tiles; }

void QuantizedMatrix::dequantizeRow(int row, float *out) const
{
    const int tile = row / tileRows, r = row % tileRows;
    const int groups = view_.groups();
    for (int g = 0; g < groups; ++g) {
        const bool bf16 = view_.scaleFormat == ScaleFormat::bf16;
        const uint16_t scaleBits = view_.scales(tile, g)[r], biasBits = view_.biases(tile, g)[r];
        const float scale = bf16 ? bf16ToFloat(scaleBits) : f16ToFloat(scaleBits);
        const float bias = bf16 ? bf16ToFloat(biasBits) : f16ToFloat(biasBits);
        const uint8_t *group = view_.group(tile, g);
        float *values = out + size_t(g) * view_.groupSize;
        if (view_.bits == 4) {
            for (int c = 0; c < view_.groupSize / 8; ++c)
                for (int k = 0; k < 4; ++k) {
                    const uint8_t byte = group[c * 64 + r * 4 + k];
                    values[8 * c + k] = scale * float(byte & 0xf) + bias;
                    values[8 * c + 4 + k] = scale * float(byte >> 4) + bias;
                }
        } else {
            for (int c = 0; c < view_.groupSize / 4; ++c)
                for (int k = 0; k < 4; ++k)
                    values[4 * c + k] = scale * float(group[c * 64 + r * 4 + k]) + bias;
        }
    }
}

} // namespace llm
