#include "llm/MatrixProducts.h"

#include "llm/TaskPlan.h"
#include "llm/ThreadPool.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace llm {

namespace {

template <typename Matrices, typename ViewOf>
ProductPlan planOf(const Matrices &matrices, ViewOf viewOf, int threads)
{
    std::array<int, ProductPlan::maxProducts> tiles{};
    for (size_t i = 0; i < matrices.size(); ++i)
        tiles.at(i) = viewOf(matrices[i]).tiles;
    return ProductPlan(std::span<const int>(tiles.data(), matrices.size()), threads);
}

// What a waiting thread fetches of each of the next round's first tasks:
// enough to cover the time a task's own prefetch needs to get ahead.
constexpr size_t warmBytes = 4 * weightPrefetchBytes;
constexpr size_t warmSliceBytes = 1024;

} // namespace

void multiplyProducts(ThreadPool &pool, const Kernel &kernel, std::span<const MatrixProduct> products,
                      const ActivationView &x, std::span<const MatrixView *const> next)
{
    const ProductPlan plan = planOf(products, [](const MatrixProduct &p) -> const MatrixView & { return *p.matrix; },
                                    pool.size());
    const ProductPlan nextPlan = planOf(next, [](const MatrixView *m) -> const MatrixView & { return *m; },
                                        pool.size());
    // Tasks are claimed in order, so the ones after the products' own go to
    // threads that have nothing left to multiply: each fetches the start of
    // one of the next round's first tasks, a slice at a time, and stops once
    // the last product task is done (it must not hold up the round's end).
    std::atomic<int> productTasksDone{0};
    const int warmTasks = std::min(nextPlan.tasks(), pool.size());
    pool.parallelFor(plan.tasks() + warmTasks, [&](int index) {
        if (index < plan.tasks()) {
            plan.forEachPiece(index, [&](int p, int tileBegin, int tileEnd) {
                kernel.multiply(*products[p].matrix, tileBegin, tileEnd, x, products[p].out, products[p].outStride);
            });
            productTasksDone.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        nextPlan.forEachPiece(index - plan.tasks(), [&](int p, int tileBegin, int tileEnd) {
            const uint8_t *begin = next[p]->group(tileBegin, 0);
            const size_t size = std::min(warmBytes, size_t(tileEnd - tileBegin) * next[p]->tileBytes());
            for (size_t slice = 0; slice < size; slice += warmSliceBytes) {
                if (productTasksDone.load(std::memory_order_relaxed) == plan.tasks())
                    return;
                for (size_t at = slice; at < std::min(size, slice + warmSliceBytes); at += 64)
                    __builtin_prefetch(begin + at);
            }
        });
    });
}

} // namespace llm
