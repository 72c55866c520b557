// Jobs follow each other faster than a worker may wake up; every task of
// every job must still run exactly once, and the job must be over when
// parallelFor returns.
#include "llm/ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(ThreadPoolTest, EveryTaskOfEveryJobRunsOnceBeforeTheJobReturns)
{
    constexpr int maxCount = 97;
    for (const int threads : {2, 3, 8}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        llm::ThreadPool pool(threads);
        std::vector<std::atomic<int>> runs(maxCount);
        for (int job = 0; job < 1000; ++job) {
            const int count = 1 + job * 31 % maxCount;
            for (auto &run : runs)
                run.store(0, std::memory_order_relaxed);
            pool.parallelFor(count, [&](int index) {
                // Some tasks give their core away, as they would to another process.
                if ((job + index) % 13 == 0)
                    std::this_thread::yield();
                runs[index].fetch_add(1, std::memory_order_relaxed);
            });
            for (int i = 0; i < maxCount; ++i)
                ASSERT_EQ(runs[i].load(std::memory_order_relaxed), i < count ? 1 : 0) << "job " << job << " task " << i;
        }
    }
}

} // namespace
