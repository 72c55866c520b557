#include "llm/ThreadPool.h"

#include <fstream>
#include <sched.h>
#include <set>
#include <string>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace llm {

namespace {

void relax()
{
#if defined(__x86_64__)
    _mm_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// About a millisecond of spinning before a worker goes to sleep.
constexpr int spinsBeforeSleep = 20000;
// Spins of the caller before it lets a thread that holds the last tasks, but
// lost its core to another process, run on this one.
constexpr int spinsBeforeYield = 2000;

uint32_t jobNumber(uint64_t claim) { return uint32_t(claim >> 32); }

// Small enough that a thread looks for a new job every few hundred
// nanoseconds.
constexpr size_t prefetchSliceBytes = 1024;

} // namespace

ThreadPool::ThreadPool(int threads)
{
    for (int i = 1; i < std::max(threads, 1); ++i)
        workers_.emplace_back([this] { workerLoop(); });
}

ThreadPool::~ThreadPool()
{
    stopping_.store(true);
    // An empty job wakes every worker, which then sees the stop.
    const uint32_t next = jobNumber(claim_.load()) + 1;
    jobs_[next % 2].count.store(0, std::memory_order_relaxed);
    claim_.store(uint64_t(next) << 32, std::memory_order_release);
    claim_.notify_all();
    for (auto &worker : workers_)
        worker.join();
}

void ThreadPool::run(int count, void (*function)(void *, int), void *context)
{
    if (count <= 0)
        return;
    if (workers_.empty() || count == 1) {
        for (int i = 0; i < count; ++i)
            function(context, i);
        return;
    }
    const uint32_t number = jobNumber(claim_.load(std::memory_order_relaxed)) + 1;
    Job &job = jobs_[number % 2];
    job.count.store(count, std::memory_order_relaxed);
    job.function.store(function, std::memory_order_relaxed);
    job.context.store(context, std::memory_order_relaxed);
    done_.store(0, std::memory_order_relaxed);
    claim_.store(uint64_t(number) << 32, std::memory_order_release);
    claim_.notify_all();
    work();
    // Only the tasks count: a worker that has not woken up yet is not waited for.
    for (int spins = 0; done_.load(std::memory_order_acquire) != count;)
        if (++spins % spinsBeforeYield == 0)
            std::this_thread::yield();
        else if (!prefetchSlice())
            relax();
}

void ThreadPool::prefetchWhileIdle(std::span<const Region> regions)
{
    const uint32_t number = jobNumber(prefetchClaim_.load(std::memory_order_relaxed)) + 1;
    Prefetch &prefetch = prefetches_[number % 2];
    size_t left = prefetchBudget;
    for (int i = 0; i < maxRegions; ++i) {
        const size_t bytes = i < int(regions.size()) ? std::min(left, regions[i].bytes) : 0;
        prefetch.begin[i].store(bytes ? static_cast<const char *>(regions[i].begin) : nullptr,
                                std::memory_order_relaxed);
        prefetch.bytes[i].store(bytes, std::memory_order_relaxed);
        left -= bytes;
    }
    prefetchClaim_.store(uint64_t(number) << 32, std::memory_order_release);
}

bool ThreadPool::prefetchSlice()
{
    uint64_t claim = prefetchClaim_.load(std::memory_order_acquire);
    for (;;) {
        const Prefetch &prefetch = prefetches_[jobNumber(claim) % 2];
        // Slices are counted over the regions one after another, each region
        // starting a slice of its own.
        size_t slice = uint32_t(claim), bytes = 0;
        int region = 0;
        for (; region < maxRegions; ++region) {
            bytes = prefetch.bytes[region].load(std::memory_order_relaxed);
            const size_t slices = (bytes + prefetchSliceBytes - 1) / prefetchSliceBytes;
            if (slice < slices)
                break;
            slice -= slices;
        }
        if (region == maxRegions)
            return false;
        const char *begin = prefetch.begin[region].load(std::memory_order_relaxed);
        // Fails when another thread took this slice or new regions came.
        if (!prefetchClaim_.compare_exchange_weak(claim, claim + 1, std::memory_order_acq_rel,
                                                  std::memory_order_acquire))
            continue;
        const size_t end = std::min(bytes, (slice + 1) * prefetchSliceBytes);
        for (size_t at = slice * prefetchSliceBytes; at < end; at += 64)
            __builtin_prefetch(begin + at, 0, 2);
        return true;
    }
}

void ThreadPool::work()
{
    uint64_t claim = claim_.load(std::memory_order_acquire);
    for (;;) {
        const Job &job = jobs_[jobNumber(claim) % 2];
        const int index = int(uint32_t(claim));
        if (index >= job.count.load(std::memory_order_relaxed))
            return;
        // Fails when another thread took this task or a new job began; the
        // job's description read above is used only after it succeeds.
        if (!claim_.compare_exchange_weak(claim, claim + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            continue;
        job.function.load(std::memory_order_relaxed)(job.context.load(std::memory_order_relaxed), index);
        done_.fetch_add(1, std::memory_order_release);
        claim = claim_.load(std::memory_order_acquire);
    }
}

void ThreadPool::workerLoop()
{
    uint32_t seen = 0;
    for (;;) {
        uint64_t claim;
        int spins = 0;
        while (jobNumber(claim = claim_.load(std::memory_order_acquire)) == seen) {
            if (++spins >= spinsBeforeSleep)
                claim_.wait(claim, std::memory_order_acquire);
            else if (!prefetchSlice())
                relax();
        }
        seen = jobNumber(claim);
        if (stopping_.load())
            return;
        work();
    }
}

int ThreadPool::physicalCores()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0)
        return std::max(1u, std::thread::hardware_concurrency());
    std::set<std::pair<std::string, std::string>> cores;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed))
            continue;
        const std::string topology = "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/";
        std::string package, core;
        std::ifstream(topology + "physical_package_id") >> package;
        std::ifstream(topology + "core_id") >> core;
        cores.insert({package.empty() ? std::to_string(cpu) : package, core.empty() ? std::to_string(cpu) : core});
    }
    return cores.empty() ? std::max(1u, std::thread::hardware_concurrency()) : int(cores.size());
}

} // namespace llm
