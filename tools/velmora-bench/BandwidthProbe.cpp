#include "BandwidthProbe.h"

#include <chrono>
#include <vector>

namespace {

using Lanes = uint64_t __attribute__((vector_size(64)));

// Sums `count` 64-byte blocks with the widest loads the CPU has, as the
// kernels read their weights: read in 16-byte words, one thread here came out
// 13-15 % below what 64-byte loads stream (eight threads up to 6 %), and the
// probe was no longer the ceiling of the decode loop.
#if defined(__x86_64__)
__attribute__((target_clones("avx512f", "avx2", "default")))
#endif
uint64_t sumBlocks(const Lanes *blocks, size_t count)
{
    Lanes sums[4] = {};
    for (size_t i = 0; i < count; i += 4)
        for (int k = 0; k < 4; ++k)
            sums[k] += blocks[i + k];
    uint64_t sum = 0;
    for (const Lanes &lanes : sums)
        for (int lane = 0; lane < 8; ++lane)
            sum += lanes[lane];
    return sum;
}

} // namespace

BandwidthProbe::BandwidthProbe(int threads) : pool_(threads), arena_(bufferBytes, pool_)
{
    words_ = reinterpret_cast<uint64_t *>(arena_.allocate(bufferBytes));
    pool_.parallelFor(pieces, [&](int piece) {
        for (size_t i = piece * pieceWords; i < (piece + 1) * pieceWords; ++i)
            words_[i] = i;
    });
}

double BandwidthProbe::measure()
{
    // Each piece stores its sum where the others can see it, so the reads
    // cannot be optimised away.
    std::vector<uint64_t> sums(pieces);
    const auto start = std::chrono::steady_clock::now();
    for (int pass = 0; pass < passes; ++pass)
        pool_.parallelFor(pieces, [&](int piece) {
            sums[piece] += sumBlocks(reinterpret_cast<const Lanes *>(words_ + piece * pieceWords),
                                     pieceWords * sizeof(uint64_t) / sizeof(Lanes));
        });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return double(bufferBytes) * passes / seconds;
}
