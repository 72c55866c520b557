#pragma once

#include "llm/Kernel.h"
#include "llm/TaskPlan.h"
#include "llm/ThreadPool.h"

#include <array>
#include <span>

namespace llm {

// One matrix times the activations, written to out[token * outStride + row].
struct MatrixProduct {
    const MatrixView *matrix;
    float *out;
    size_t outStride;
};

// Runs products that read the same activations as one round of tasks over
// all threads (a task is a range of tiles of one product); a task then calls
// written(product, tileBegin, tileEnd). `next` are the matrices the caller
// multiplies next: from now until then, threads with nothing to do (at the
// end of this round, during the work between the rounds) fetch their first
// weights, so the memory bus is not idle while they wait. At most
// ProductPlan::maxProducts products and ThreadPool::maxRegions next matrices.
template <typename Written = void (*)(int, int, int)>
void multiplyProducts(ThreadPool &pool, const Kernel &kernel, std::span<const MatrixProduct> products,
                      const ActivationView &x, std::span<const MatrixView *const> next,
                      Written &&written = [](int, int, int) {})
{
    std::array<int, ProductPlan::maxProducts> tiles{};
    for (size_t i = 0; i < products.size(); ++i)
        tiles.at(i) = products[i].matrix->tiles;
    const ProductPlan plan(std::span<const int>(tiles.data(), products.size()), pool.size());
    std::array<ThreadPool::Region, ThreadPool::maxRegions> regions;
    for (size_t i = 0; i < next.size(); ++i)
        regions.at(i) = {next[i]->data, size_t(next[i]->tiles) * next[i]->tileBytes()};
    pool.prefetchWhileIdle(std::span(regions.data(), next.size()));
    pool.parallelFor(plan.tasks(), [&](int index) {
        plan.forEachPiece(index, [&](int p, int tileBegin, int tileEnd) {
            kernel.multiply(*products[p].matrix, tileBegin, tileEnd, x, products[p].out, products[p].outStride);
            written(p, tileBegin, tileEnd);
        });
    });
}

} // namespace llm
