#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace llm {

// A fixed set of worker threads that stay alive for the model's lifetime.
// Workers spin briefly between jobs (a token's matrix products follow each
// other within microseconds) and then sleep. The calling thread works too.
//
// A job's tasks are cut into one run of consecutive tasks per thread, which
// the thread claims from a counter of its own: on this kind of machine a
// counter shared by all threads cost about a microsecond per claim, and
// threads queued behind it. A claim takes a share of what is left of the
// run: its locked instruction waits for all of the thread's reads in
// flight, and one claim per task left streaming threads at two thirds of
// the memory's bandwidth. A thread that has finished its run takes tasks
// from the others' runs the same way; the last tasks of a run go one at a
// time, and a thread that lost its core holds up only the tasks it claimed.
//
// Each thread fetches the first reads of its next run into its own caches
// while it has nothing to do (at the end of a job, while the caller works
// alone), so the memory bus stays busy between jobs; a line fetched by one
// core mostly does not help another.
class ThreadPool {
public:
    explicit ThreadPool(int threads);
    ~ThreadPool();
    ThreadPool(const ThreadPool &) = delete;
    ThreadPool &operator=(const ThreadPool &) = delete;

    // Threads numbered 0 (the caller) to size() - 1.
    int size() const { return int(workers_.size()) + 1; }

    // Calls task(i) for every i in [0, count) across all threads and returns
    // when all calls have returned; thread t starts with the tasks
    // runOf(count, t). Allocates nothing.
    template <typename Task>
    void parallelFor(int count, Task &&task)
    {
        parallelForRanges(count, [&task](int begin, int end) {
            for (int index = begin; index < end; ++index)
                task(index);
        });
    }
    // The same with the tasks of one claim at a time: task(begin, end) for
    // consecutive ranges that together cover [0, count) once.
    template <typename Task>
    void parallelForRanges(int count, Task &&task)
    {
        run(count, [](void *context, int begin, int end) { (*static_cast<Task *>(context))(begin, end); }, &task);
    }
    struct Run {
        int begin, end;
    };
    Run runOf(int count, int thread) const
    {
        return {int(int64_t(count) * thread / size()), int(int64_t(count) * (thread + 1) / size())};
    }

    // Memory a thread reads first in the next job, in order.
    struct Region {
        const void *begin = nullptr;
        size_t bytes = 0;
    };
    static constexpr int maxFirstReads = 2;
    using FirstReads = std::array<Region, maxFirstReads>;
    // At most this much of each thread's first reads is fetched ahead: what
    // its own cache keeps beside the data it works on.
    static constexpr size_t firstReadBudget = size_t(256) << 10;
    // Replaces what each thread fetches while idle by firstReads(thread)
    // (a FirstReads) for every thread.
    template <typename ReadsOf>
    void prefetchWhileIdle(ReadsOf &&firstReads)
    {
        const uint32_t number = prefetchNumber_.load(std::memory_order_relaxed) + 1;
        for (int thread = 0; thread < size(); ++thread)
            threads_[thread].firstReads[number % 2].store(firstReads(thread));
        prefetchNumber_.store(number, std::memory_order_release);
    }

    // Cores without their hyper-threading siblings, among those this process
    // may run on.
    static int physicalCores();

private:
    // A job's tasks; written before the job is published, never while it runs.
    struct Job {
        std::atomic<int> count{0};
        std::atomic<void (*)(void *, int, int)> function{nullptr};
        std::atomic<void *> context{nullptr};
    };

    // A thread's first reads. The next ones are written while a late thread
    // may still read these, so they are kept in two slots like the jobs; a
    // torn read only fetches the wrong lines.
    struct FirstReadSlot {
        std::atomic<const char *> begin[maxFirstReads]{};
        std::atomic<size_t> bytes[maxFirstReads]{};
        void store(const FirstReads &reads);
    };
    // How far a thread got with the first reads of prefetch `number`.
    struct Fetched {
        uint32_t number = 0;
        size_t bytes = 0;
    };
    // What belongs to one thread, on cache lines of its own.
    struct alignas(64) ThreadState {
        // The job's number (high half) and the next unclaimed task of this
        // thread's run (low half), claimed by compare-and-swap: a thread
        // that comes late finds another job's number and claims nothing
        // stale.
        std::atomic<uint64_t> next{0};
        std::atomic<int> end{0};
        FirstReadSlot firstReads[2];
        Fetched fetched;
    };

    void run(int count, void (*function)(void *, int, int), void *context);
    void work(int thread, uint32_t number);
    // Claims the next tasks of `run`'s run in job `number`; empty when none
    // is left.
    Run claim(int run, uint32_t number);
    // Fetches one slice of the thread's first reads; false when there is
    // none left.
    bool prefetchSlice(int thread);
    void workerLoop(int thread);

    std::vector<std::thread> workers_;
    std::unique_ptr<ThreadState[]> threads_;
    // The running job's number; its description lives in jobs_[number % 2],
    // so the next job's description is written while a late worker may
    // still read this one's.
    alignas(64) std::atomic<uint32_t> number_{0};
    Job jobs_[2];
    // Tasks finished, added by each thread once it finds no more to claim.
    alignas(64) std::atomic<int> done_{0};
    std::atomic<uint32_t> prefetchNumber_{0};
    std::atomic<bool> stopping_{false};
};

} // namespace llm
