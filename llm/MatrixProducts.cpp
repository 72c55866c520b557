/*
 * Runs several matrix products that share one set of activations as a single parallel round.
 * Before the round starts, it asks idle threads to fetch the weights of the matrices the following
 * round will read.
 */
#include "llm/MatrixProducts.h"

#include "llm/TaskPlan.h"
#include "llm/ThreadPool.h"

#include <array>

namespace llm {

void multiplyProducts(ThreadPool &pool, const Kernel &kernel, std::span<const MatrixProduct> products,
                      const ActivationView &x, std::span<const MatrixView *const> next)
{
    std::array<int, ProductPlan::maxProducts> tiles{};
    for (size_t i = 0; i < products.size(); ++i)
        tiles.at(i) = products[i].matrix->tiles;
    // The plan splits all products' tiles into tasks for pool.size() threads. tiles.at throws if
    // more than maxProducts products are passed.
    const ProductPlan plan(std::span<const int>(tiles.data(), products.size()), pool.size());
    std::array<ThreadPool::Region, ThreadPool::maxRegions> regions;
    for (size_t i = 0; i < next.size(); ++i)
        regions.at(i) = {next[i]->data, size_t(next[i]->tiles) * next[i]->tileBytes()};
    // Requested before the round starts, so threads that finish their tasks early can fetch all of
    // next's weights while others still multiply.
    pool.prefetchWhileIdle(std::span(regions.data(), next.size()));
    pool.parallelFor(plan.tasks(), [&](int index) {
        plan.forEachPiece(index, [&](int p, int tileBegin, int tileEnd) {
            kernel.multiply(*products[p].matrix, tileBegin, tileEnd, x, products[p].out, products[p].outStride);
        });
    });
}

} // namespace llm
