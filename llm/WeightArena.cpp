#include "llm/WeightArena.h"

#include "llm/ThreadPool.h"

#include <cstdint>
#include <new>
#include <stdexcept>
#include <sys/mman.h>

namespace llm {

namespace {

constexpr size_t hugePage = size_t(2) << 20;
// Large enough that one madvise call per piece costs nothing, small enough
// that the pieces spread evenly over the threads.
constexpr size_t prefaultPiece = 16 * hugePage;

} // namespace

WeightArena::WeightArena(size_t bytes, ThreadPool &pool, std::stop_token stop)
    : size_((bytes + hugePage - 1) / hugePage * hugePage)
{
    if (size_ == 0)
        return;
    // Over-allocate by one huge page so the block can start on a 2 MiB edge.
    const size_t mapped = size_ + hugePage;
    void *memory = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(memory);
    const uintptr_t aligned = (start + hugePage - 1) / hugePage * hugePage;
    if (aligned > start)
        ::munmap(memory, aligned - start);
    if (const size_t tail = start + mapped - (aligned + size_); tail > 0)
        ::munmap(reinterpret_cast<void *>(aligned + size_), tail);
    base_ = reinterpret_cast<std::byte *>(aligned);
    ::madvise(base_, size_, MADV_HUGEPAGE);
    // Without MADV_POPULATE_WRITE (before Linux 5.14) the repack faults the
    // pages in instead.
    const int pieces = int((size_ + prefaultPiece - 1) / prefaultPiece);
    pool.parallelFor(pieces, [&](int piece) {
        if (stop.stop_requested())
            return;
        const size_t offset = size_t(piece) * prefaultPiece;
        ::madvise(base_ + offset, std::min(prefaultPiece, size_ - offset), MADV_POPULATE_WRITE);
    });
}

WeightArena::~WeightArena()
{
    if (base_)
        ::munmap(base_, size_);
}

std::byte *WeightArena::allocate(size_t bytes)
{
    const size_t rounded = roundedSize(bytes);
    if (rounded > size_ - used_)
        throw std::logic_error("weight arena too small");
    std::byte *block = base_ + used_;
    used_ += rounded;
    return block;
}

} // namespace llm
