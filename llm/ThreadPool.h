#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <thread>
#include <vector>

namespace llm {

// A fixed set of worker threads that stay alive for the model's lifetime.
// Workers spin briefly between jobs (a token's matrix products follow each
// other within microseconds) and then sleep. The calling thread works too.
// A thread with nothing to do fetches memory the caller will read next into
// the caches, so the memory bus stays busy while a few threads finish a job
// or the caller works alone.
class ThreadPool {
public:
    explicit ThreadPool(int threads);
    ~ThreadPool();
    ThreadPool(const ThreadPool &) = delete;
    ThreadPool &operator=(const ThreadPool &) = delete;

    int size() const { return int(workers_.size()) + 1; }

    // Calls task(i) for every i in [0, count) across all threads and returns
    // when all calls have returned. Allocates nothing.
    template <typename Task>
    void parallelFor(int count, Task &&task)
    {
        run(count, [](void *context, int index) { (*static_cast<Task *>(context))(index); }, &task);
    }

    // Memory read soon, in the order it will be read; replaces what was
    // given before. Threads without a task fetch it a slice at a time, up to
    // prefetchBudget bytes in all, between polls for the next job.
    struct Region {
        const void *begin;
        size_t bytes;
    };
    static constexpr int maxRegions = 4;
    static constexpr size_t prefetchBudget = size_t(4) << 20;
    void prefetchWhileIdle(std::span<const Region> regions);

    // Cores without their hyper-threading siblings, among those this process
    // may run on.
    static int physicalCores();

private:
    // A job's tasks; written before the job is published, never while it runs.
    struct Job {
        std::atomic<int> count{0};
        std::atomic<void (*)(void *, int)> function{nullptr};
        std::atomic<void *> context{nullptr};
    };

    // Regions to fetch, replaced while late threads may still read the old
    // ones, so kept in two slots like the jobs.
    struct Prefetch {
        std::atomic<const char *> begin[maxRegions]{};
        std::atomic<size_t> bytes[maxRegions]{};
    };

    void run(int count, void (*function)(void *, int), void *context);
    void work();
    // Fetches one slice of what prefetchWhileIdle asked for; false when
    // there is none left.
    bool prefetchSlice();
    void workerLoop();

    std::vector<std::thread> workers_;
    // The running job's number (high half) and its next unclaimed task (low
    // half), claimed by compare-and-swap: a worker that wakes late finds the
    // job finished or another one running and claims nothing stale. Its
    // description lives in jobs_[number % 2], so the next job's description
    // is written while a late worker may still read this one's.
    std::atomic<uint64_t> claim_{0};
    Job jobs_[2];
    std::atomic<int> done_{0}; // tasks of the running job finished
    // The prefetch's number (high half) and its next unclaimed slice.
    std::atomic<uint64_t> prefetchClaim_{0};
    Prefetch prefetches_[2];
    std::atomic<bool> stopping_{false};
};

} // namespace llm
