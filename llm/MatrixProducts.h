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
// matrices the caller multiplies next: threads that find no task left fetch
// their first weights while they wait for the others, so the next round
// starts on cached lines instead of a cold stream. At most
// ProductPlan::maxProducts of each.
void multiplyProducts(ThreadPool &pool, const Kernel &kernel, std::span<const MatrixProduct> products,
                      const ActivationView &x, std::span<const MatrixView *const> next);

} // namespace llm
