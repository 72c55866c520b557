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

// The plan of a round multiplying `matrices` (at most ProductPlan::maxProducts).
inline ProductPlan productPlan(std::span<const MatrixView *const> matrices)
{
    std::array<int, ProductPlan::maxProducts> tiles{};
    for (size_t i = 0; i < matrices.size(); ++i)
        tiles.at(i) = matrices[i]->tiles;
    return ProductPlan(std::span<const int>(tiles.data(), matrices.size()));
}

// Runs products that read the same activations as one round of tasks over
// all threads (a task is a tile of one product); each claimed range of tiles
// of a product then calls written(product, tileBegin, tileEnd).
template <typename Written = void (*)(int, int, int)>
void multiplyProducts(ThreadPool &pool, const Kernel &kernel, std::span<const MatrixProduct> products,
                      const ActivationView &x, Written &&written = [](int, int, int) {})
{
    std::array<const MatrixView *, ProductPlan::maxProducts> matrices{};
    for (size_t i = 0; i < products.size(); ++i)
        matrices.at(i) = products[i].matrix;
    const ProductPlan plan = productPlan(std::span(matrices.data(), products.size()));
    pool.parallelForRanges(plan.tasks(), [&](int taskBegin, int taskEnd) {
        plan.forEachPiece(taskBegin, taskEnd, [&](int p, int tileBegin, int tileEnd) {
            kernel.multiply(*products[p].matrix, tileBegin, tileEnd, x, products[p].out, products[p].outStride);
            written(p, tileBegin, tileEnd);
        });
    });
}

// Tells the threads to fetch, while they have nothing to do, the first
// weights of their runs in the next round of multiplyProducts, which
// multiplies `matrices`.
inline void prefetchProducts(ThreadPool &pool, std::span<const MatrixView *const> matrices)
{
    const ProductPlan plan = productPlan(matrices);
    pool.prefetchWhileIdle([&](int thread) {
        ThreadPool::FirstReads reads{};
        int region = 0;
        const ThreadPool::Run run = pool.runOf(plan.tasks(), thread);
        plan.forEachPiece(run.begin, run.end, [&](int p, int tileBegin, int tileEnd) {
            if (region < ThreadPool::maxFirstReads)
                reads[region++] = {matrices[p]->group(tileBegin, 0),
                                   size_t(tileEnd - tileBegin) * matrices[p]->tileBytes()};
        });
        return reads;
    });
}

} // namespace llm
