#include "llm/ThreadPool.h"

#include <algorithm>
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

uint32_t jobNumber(uint64_t next) { return uint32_t(next >> 32); }

// A claim takes this part of what is left of a run (at least one task).
constexpr int claimShare = 4;

// Small enough that a thread looks for a new job every few hundred
// nanoseconds.
constexpr size_t prefetchSliceBytes = 1024;

} // namespace

ThreadPool::ThreadPool(int threads) : threads_(std::make_unique<ThreadState[]>(size_t(std::max(threads, 1))))
{
    for (int i = 1; i < std::max(threads, 1); ++i)
        workers_.emplace_back([this, i] { workerLoop(i); });
}

ThreadPool::~ThreadPool()
{
    stopping_.store(true);
    // An empty job wakes every worker, which then sees the stop.
    const uint32_t next = number_.load() + 1;
    for (int thread = 0; thread < size(); ++thread)
        threads_[thread].next.store(uint64_t(next) << 32);
    number_.store(next, std::memory_order_release);
    number_.notify_all();
    for (auto &worker : workers_)
        worker.join();
}

void ThreadPool::run(int count, void (*function)(void *, int, int), void *context)
{
    if (count <= 0)
        return;
    if (workers_.empty() || count == 1) {
        function(context, 0, count);
        return;
    }
    const uint32_t number = number_.load(std::memory_order_relaxed) + 1;
    Job &job = jobs_[number % 2];
    job.count.store(count, std::memory_order_relaxed);
    job.function.store(function, std::memory_order_relaxed);
    job.context.store(context, std::memory_order_relaxed);
    // The end after the start, released: a thread that reads this end also
    // sees this job's number in the start.
    for (int thread = 0; thread < size(); ++thread) {
        const Run run = runOf(count, thread);
        threads_[thread].next.store(uint64_t(number) << 32 | uint32_t(run.begin), std::memory_order_relaxed);
        threads_[thread].end.store(run.end, std::memory_order_release);
    }
    done_.store(0, std::memory_order_relaxed);
    number_.store(number, std::memory_order_release);
    number_.notify_all();
    work(0, number);
    // Only the tasks count: a worker that has not woken up yet is not waited for.
    for (int spins = 0; done_.load(std::memory_order_acquire) != count;)
        if (++spins % spinsBeforeYield == 0)
            std::this_thread::yield();
        else if (!prefetchSlice(0))
            relax();
}

void ThreadPool::FirstReadSlot::store(const FirstReads &reads)
{
    size_t left = firstReadBudget;
    for (int i = 0; i < maxFirstReads; ++i) {
        const size_t size = std::min(left, reads[i].bytes);
        begin[i].store(static_cast<const char *>(reads[i].begin), std::memory_order_relaxed);
        bytes[i].store(size, std::memory_order_relaxed);
        left -= size;
    }
}

bool ThreadPool::prefetchSlice(int thread)
{
    ThreadState &state = threads_[thread];
    const uint32_t number = prefetchNumber_.load(std::memory_order_acquire);
    if (number != state.fetched.number)
        state.fetched = {number, 0};
    const FirstReadSlot &slot = state.firstReads[number % 2];
    // The regions' bytes counted one after another.
    size_t at = state.fetched.bytes;
    for (int region = 0; region < maxFirstReads; ++region) {
        const size_t bytes = slot.bytes[region].load(std::memory_order_relaxed);
        if (at < bytes) {
            const char *begin = slot.begin[region].load(std::memory_order_relaxed);
            const size_t end = std::min(bytes, at + prefetchSliceBytes);
            for (size_t line = at; line < end; line += 64)
                __builtin_prefetch(begin + line, 0, 2);
            state.fetched.bytes += end - at;
            return true;
        }
        at -= bytes;
    }
    return false;
}

ThreadPool::Run ThreadPool::claim(int run, uint32_t number)
{
    ThreadState &state = threads_[run];
    // The end first: if it is a later job's, so is the start, and a thread
    // still in an earlier job claims nothing.
    const int end = state.end.load(std::memory_order_acquire);
    uint64_t next = state.next.load(std::memory_order_acquire);
    while (jobNumber(next) == number && int(uint32_t(next)) < end) {
        const int begin = int(uint32_t(next));
        const int size = std::max(1, (end - begin) / claimShare);
        // Fails when another thread took these tasks or a new job began.
        if (state.next.compare_exchange_weak(next, next + size, std::memory_order_acq_rel, std::memory_order_acquire))
            return {begin, begin + size};
    }
    return {0, 0};
}

void ThreadPool::work(int thread, uint32_t number)
{
    // The job's description read here is used only after a claim of one of
    // its tasks succeeded, which proves the job is still running.
    const Job &job = jobs_[number % 2];
    int finished = 0;
    // Its own run first, then the others', beginning with the next thread's.
    for (int offset = 0; offset < size(); ++offset) {
        const int run = (thread + offset) % size();
        for (Run tasks; (tasks = claim(run, number)).begin < tasks.end; finished += tasks.end - tasks.begin)
            job.function.load(std::memory_order_relaxed)(job.context.load(std::memory_order_relaxed), tasks.begin,
                                                         tasks.end);
    }
    if (finished > 0)
        done_.fetch_add(finished, std::memory_order_release);
}

void ThreadPool::workerLoop(int thread)
{
    uint32_t seen = 0;
    for (;;) {
        uint32_t number;
        int spins = 0;
        while ((number = number_.load(std::memory_order_acquire)) == seen) {
            if (++spins >= spinsBeforeSleep)
                number_.wait(number, std::memory_order_acquire);
            else if (!prefetchSlice(thread))
                relax();
        }
        seen = number;
        if (stopping_.load())
            return;
        work(thread, number);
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
