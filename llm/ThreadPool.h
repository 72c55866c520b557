#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace llm {

// A fixed set of worker threads that stay alive for the model's lifetime.
// Workers spin briefly between jobs (a token's matrix products follow each
// other within microseconds) and then sleep. The calling thread works too.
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

    // Cores without their hyper-threading siblings, among those this process
    // may run on.
    static int physicalCores();

private:
    void run(int count, void (*function)(void *, int), void *context);
    void work();
    void workerLoop();

    std::vector<std::thread> workers_;
    std::atomic<uint64_t> generation_{0};
    std::atomic<int> next_{0};
    std::atomic<int> finished_{0};
    std::atomic<bool> stopping_{false};
    int count_ = 0;
    void (*function_)(void *, int) = nullptr;
    void *context_ = nullptr;
};

} // namespace llm
