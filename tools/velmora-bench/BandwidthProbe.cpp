#include "BandwidthProbe.h"

#include <chrono>
#include <vector>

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
            const uint64_t *begin = words_ + piece * pieceWords;
            uint64_t lanes[8] = {};
            for (size_t i = 0; i < pieceWords; i += 8)
                for (int k = 0; k < 8; ++k)
                    lanes[k] += begin[i + k];
            for (uint64_t lane : lanes)
                sums[piece] += lane;
        });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return double(bufferBytes) * passes / seconds;
}
