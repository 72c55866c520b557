#pragma once

#include <cstddef>
#include <stop_token>

namespace llm {

class ThreadPool;

// One block of memory for all repacked weights. A single huge-page-aligned
// mapping is backed by 2 MiB pages throughout, where one allocation per
// matrix left most small buffers and every buffer's ends on 4 KiB pages (a
// page fault each). The pages are faulted in, and so zeroed by the kernel,
// on all threads at once before the repack writes them; a requested `stop`
// leaves the rest to the repack (gigabytes take seconds on a busy machine).
class WeightArena {
public:
    WeightArena(size_t bytes, ThreadPool &pool, std::stop_token stop = {});
    ~WeightArena();
    WeightArena(const WeightArena &) = delete;
    WeightArena &operator=(const WeightArena &) = delete;

    // Page-aligned; throws std::logic_error past the size given at
    // construction.
    std::byte *allocate(size_t bytes);

    static size_t roundedSize(size_t bytes) { return (bytes + alignment - 1) / alignment * alignment; }

private:
    static constexpr size_t alignment = 4096;
    std::byte *base_ = nullptr;
    size_t size_ = 0;
    size_t used_ = 0;
};

} // namespace llm
