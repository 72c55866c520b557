#pragma once

#include "llm/Kernel.h"

#include <span>

namespace llm {

class ThreadPool;

// One matrix times the activations, written to out[token * outStride + row].
struct MatrixProduct {
    const MatrixView *matrix;
    float *out;
    size_t outStride;
};

// Runs products that read the same activations as one round of tasks over
// all threads (a task is a range of tiles of one product). `next` are the
// matrices the caller multiplies next: from now until then, threads with
// nothing to do (at the end of this round, during the work between the
// rounds) fetch their first weights, so the memory bus is not idle while
// they wait. At most ProductPlan::maxProducts products and
// ThreadPool::maxRegions next matrices.
void multiplyProducts(ThreadPool &pool, const Kernel &kernel, std::span<const MatrixProduct> products,
                      const ActivationView &x, std::span<const MatrixView *const> next);

} // namespace llm
