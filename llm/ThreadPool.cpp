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

} // namespace

ThreadPool::ThreadPool(int threads)
{
    for (int i = 1; i < std::max(threads, 1); ++i)
        workers_.emplace_back([this] { workerLoop(); });
}

ThreadPool::~ThreadPool()
{
    stopping_.store(true);
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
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
    count_ = count;
    function_ = function;
    context_ = context;
    next_.store(0, std::memory_order_relaxed);
    finished_.store(0, std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
    work();
    while (finished_.load(std::memory_order_acquire) != int(workers_.size()))
        relax();
}

void ThreadPool::work()
{
    for (int i = next_.fetch_add(1, std::memory_order_relaxed); i < count_;
         i = next_.fetch_add(1, std::memory_order_relaxed))
        function_(context_, i);
}

void ThreadPool::workerLoop()
{
    uint64_t seen = 0;
    for (;;) {
        uint64_t current;
        int spins = 0;
        while ((current = generation_.load(std::memory_order_acquire)) == seen) {
            if (++spins < spinsBeforeSleep)
                relax();
            else
                generation_.wait(seen, std::memory_order_acquire);
        }
        seen = current;
        if (stopping_.load())
            return;
        work();
        finished_.fetch_add(1, std::memory_order_release);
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
