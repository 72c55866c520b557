// Jobs follow each other faster than a worker may wake up; every task of
// every job must still run exactly once, and the job must be over when
// parallelFor returns, also while threads between tasks fetch memory that
// is handed over and replaced as the jobs go by.
#include "llm/ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <span>
#include <thread>
#include <vector>

namespace {

TEST(ThreadPoolTest, EveryTaskOfEveryJobRunsOnceBeforeTheJobReturns)
{
    constexpr int maxCount = 97;
    // Larger than the prefetch budget, so the longest region is cut short.
    std::vector<char> memory(llm::ThreadPool::prefetchBudget + 8192);
    for (const int threads : {2, 3, 8}) {
        for (const bool prefetch : {false, true}) {
            SCOPED_TRACE(std::to_string(threads) + " threads" + (prefetch ? ", prefetching" : ""));
            llm::ThreadPool pool(threads);
            std::vector<std::atomic<int>> runs(maxCount);
            for (int job = 0; job < 1000; ++job) {
                const int count = 1 + job * 31 % maxCount;
                if (prefetch && job % 3 == 0) {
                    const size_t skip = size_t(job) * 4099 % 8192;
                    const llm::ThreadPool::Region regions[] = {{memory.data() + skip, size_t(job % 7) * 1000},
                                                               {memory.data(), memory.size() - skip},
                                                               {memory.data() + 1, 63}};
                    pool.prefetchWhileIdle(std::span(regions).first(size_t(job / 3 % 4)));
                }
                for (auto &run : runs)
                    run.store(0, std::memory_order_relaxed);
                pool.parallelFor(count, [&](int index) {
                    // Some tasks give their core away, as they would to another process.
                    if ((job + index) % 13 == 0)
                        std::this_thread::yield();
                    runs[index].fetch_add(1, std::memory_order_relaxed);
                });
                for (int i = 0; i < maxCount; ++i)
                    ASSERT_EQ(runs[i].load(std::memory_order_relaxed), i < count ? 1 : 0)
                        << "job " << job << " task " << i;
            }
        }
    }
}

} // namespace
