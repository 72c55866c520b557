// Jobs follow each other faster than a worker may wake up; every task of
// every job must still run exactly once (alone or in a claimed range), and
// the job must be over when parallelFor returns, also while threads between
// tasks fetch memory that is handed over and replaced as the jobs go by.
#include "llm/ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(ThreadPoolTest, EveryTaskOfEveryJobRunsOnceBeforeTheJobReturns)
{
    constexpr int maxCount = 97;
    // Larger than the prefetch budget, so the longest region is cut short.
    std::vector<char> memory(llm::ThreadPool::firstReadBudget + 8192);
    for (const int threads : {2, 3, 8}) {
        for (const bool prefetch : {false, true}) {
            SCOPED_TRACE(std::to_string(threads) + " threads" + (prefetch ? ", prefetching" : ""));
            llm::ThreadPool pool(threads);
            std::vector<std::atomic<int>> runs(maxCount);
            for (int job = 0; job < 1000; ++job) {
                const int count = 1 + job * 31 % maxCount;
                if (prefetch && job % 3 == 0)
                    pool.prefetchWhileIdle([&](int thread) {
                        const size_t skip = size_t(job + thread) * 4099 % 8192;
                        return llm::ThreadPool::FirstReads{{{memory.data() + skip, memory.size() - skip},
                                                            {memory.data() + 1, size_t(job % 7) * 1000}}};
                    });
                for (auto &run : runs)
                    run.store(0, std::memory_order_relaxed);
                auto task = [&](int index) {
                    // Some tasks give their core away, as they would to another process.
                    if ((job + index) % 13 == 0)
                        std::this_thread::yield();
                    runs[index].fetch_add(1, std::memory_order_relaxed);
                };
                if (job % 2 == 0)
                    pool.parallelFor(count, task);
                else
                    pool.parallelForRanges(count, [&](int begin, int end) {
                        ASSERT_LT(begin, end);
                        for (int index = begin; index < end; ++index)
                            task(index);
                    });
                for (int i = 0; i < maxCount; ++i)
                    ASSERT_EQ(runs[i].load(std::memory_order_relaxed), i < count ? 1 : 0)
                        << "job " << job << " task " << i;
            }
        }
    }
}

// A thread starts with its own run of tasks, whose first reads it fetched:
// the run's first task runs there in every job the thread comes to in time.
// Here every run's first task waits until all have started, so each thread
// comes in time; the caller is thread 0.
TEST(ThreadPoolTest, EachThreadStartsItsOwnRunInEveryJob)
{
    constexpr int threads = 4, count = 10;
    llm::ThreadPool pool(threads);
    std::vector<bool> first(count);
    for (int thread = 0; thread < threads; ++thread)
        first[pool.runOf(count, thread).begin] = true;
    std::vector<std::thread::id> firstJob(count);
    for (int job = 0; job < 50; ++job) {
        std::vector<std::thread::id> ranOn(count);
        std::atomic<int> started{0};
        pool.parallelFor(count, [&](int index) {
            ranOn[index] = std::this_thread::get_id();
            if (!first[index])
                return;
            started.fetch_add(1);
            while (started.load() < threads)
                std::this_thread::yield();
        });
        ASSERT_EQ(ranOn[0], std::this_thread::get_id()) << "job " << job;
        if (job == 0)
            firstJob = ranOn;
        for (int i = 0; i < count; ++i) {
            if (first[i]) {
                ASSERT_EQ(ranOn[i], firstJob[i]) << "job " << job << " task " << i;
            }
        }
    }
}

} // namespace
