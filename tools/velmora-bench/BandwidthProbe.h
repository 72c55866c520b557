#pragma once

#include "llm/ThreadPool.h"
#include "llm/WeightArena.h"

#include <cstddef>
#include <cstdint>

// Bytes per second all threads together read from a buffer far larger than
// the caches. The buffer is placed and faulted in like the model's weights
// (2 MiB pages) and read on a pool of the same size: with 4 KiB pages the
// TLB misses under a hypervisor's nested paging halve what a plain buffer
// reads, and the figure would no longer be the ceiling of the decode loop.
class BandwidthProbe {
public:
    explicit BandwidthProbe(int threads);
    double measure();

private:
    static constexpr size_t bufferBytes = size_t(1) << 30, pieceWords = (size_t(2) << 20) / sizeof(uint64_t);
    static constexpr int pieces = int(bufferBytes / sizeof(uint64_t) / pieceWords), passes = 3;
    llm::ThreadPool pool_;
    llm::WeightArena arena_;
    uint64_t *words_ = nullptr;
};
