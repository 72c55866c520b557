#pragma once

#include "llm/Kernel.h"
#include "llm/MatrixProducts.h"
#include "llm/ModelConfig.h"
#include "llm/QuantizedActivations.h"
#include "llm/Qwen3Weights.h"
#include "llm/RowUnits.h"
#include "llm/TaskPlan.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace llm {

class ThreadPool;

// The Qwen3 forward pass over a growing key/value cache. All scratch space is
// sized at construction (for at most `maxStepTokens` tokens per step) and by
// reserve(), so stepping allocates nothing.
class Qwen3Transformer {
public:
    Qwen3Transformer(const ModelConfig &config, const Qwen3Weights &weights, ThreadPool &pool,
                     const Kernel &kernel, int maxStepTokens = 512);

    // Makes room for `positions` cached tokens in all.
    void reserve(int positions);
    // Forgets the cache from `position` on; the positions before it stay.
    void rewind(int position) { position_ = std::min(position_, position); }
    // Forgets the cache and gives its memory back.
    void releaseCache();
    int capacity() const { return capacity_; }
    int position() const { return position_; }
    int maxStepTokens() const { return maxStepTokens_; }

    // Logits kept per step at most: checking a draft of the next tokens
    // needs the logits after each of them.
    static constexpr int maxLogitRows = 16;

    // Appends tokens (at most maxStepTokens) to the cache and returns the
    // logits after the last one; valid until the next call.
    std::span<const float> step(std::span<const int32_t> tokens)
    {
        step(tokens, 1);
        return logits(0);
    }
    // step() keeping the logits after each of the last `logitRows` tokens.
    void step(std::span<const int32_t> tokens, int logitRows);
    // The logits after the row-th of those tokens.
    std::span<const float> logits(int row) const
    {
        return std::span<const float>(logits_.data() + size_t(row) * logitStride_, config_.vocabSize);
    }

private:
    // The parts of a step, in the order they run.
    void computeRotations(int tokens);
    void embed(std::span<const int32_t> tokens);
    void attentionBlock(int layer, int tokens);
    void mlpBlock(int layer, int tokens);
    // SwiGLU: silu(gate) · up of a quantization group's columns, quantized
    // for the down product; run in the round of gate and up as soon as both
    // have written the group.
    void activateGroup(int tokens, int group);
    void outputLogits(int tokens, int rows);

    // Attention: per-head norm and rotation of the new queries and keys, which
    // enter the cache with the values (run in the round of the products, for
    // each key/value head as soon as its rows are written); then each query
    // head over the cache.
    void prepareHead(int layer, int token, int keyValueHead);
    // Each group of the attention's output is quantized for the next product
    // by the task that wrote its last columns.
    void attend(int layer, int tokens);
    void attendHeads(int layer, const AttentionPlan::Task &task);
    void foldKeptSegments(const AttentionPlan::Task &task);
    // Softmax state of positions: their largest score, the sum of the
    // weights relative to it and the weighted sum of their values.
    struct SoftmaxState {
        float max, sum;
        float *values;
    };
    void fold(SoftmaxState &into, const SoftmaxState &segment) const;
    void normalize(const SoftmaxState &state, int token, int head);

    void rmsNorm(const float *in, const std::vector<float> &weight, float *out, int size) const;
    void rotate(float *head, int token) const;

    // Work on all threads. normalizeAndQuantize: RMSNorm of `tokens` rows
    // (hidden-size strided) into normed_, quantized for the next products.
    ActivationView normalizeAndQuantize(const float *rows, const std::vector<float> &weight, int tokens);
    void addToHidden(const float *rows, int tokens);
    // `units` learns the rows each task wrote and calls complete(unit) for
    // each unit a task completed.
    void multiply(std::initializer_list<MatrixProduct> products, const ActivationView &x);
    template <typename Complete>
    void multiply(std::initializer_list<MatrixProduct> products, const ActivationView &x, RowUnits &units,
                  Complete &&complete);
    // Before each round, what the round after it reads first: every thread
    // fetches its own part while it waits.
    void prefetch(std::initializer_list<const MatrixView *> matrices);
    void prefetchAttention(int layer);

    const ModelConfig &config_;
    const Qwen3Weights &weights_;
    ThreadPool &pool_;
    const Kernel &kernel_;
    int maxStepTokens_;
    int position_ = 0;
    int capacity_ = 0;

    int queryWidth_, keyValueWidth_;       // heads * head_dim
    size_t hiddenStride_, queryStride_, keyValueStride_, intermediateStride_, logitStride_; // padded to whole tiles
    std::vector<double> inverseFrequencies_;
    // Per layer: [key/value head][position][head_dim], so one head's keys and
    // values are read front to back (interleaving the heads per position made
    // every position a jump to another page).
    std::vector<std::unique_ptr<float[]>> keyCache_, valueCache_;
    float *cached(const std::unique_ptr<float[]> &cache, int head, int position) const
    {
        return cache.get() + (size_t(head) * capacity_ + position) * config_.headDim;
    }

    std::vector<float> hidden_, normed_, query_, key_, value_, attention_, projected_, gate_, up_, logits_;
    std::vector<float> cosines_, sines_; // [token][head_dim / 2] of this step
    // Softmax states of the segments of split runs, [token][head][segment].
    std::vector<float> segmentMax_, segmentSum_, segmentAccumulated_;
    size_t segmentStride() const { return size_t(AttentionPlan::segments(capacity_)); }
    size_t segmentState(int token, int head, int segment) const
    {
        return (size_t(token) * config_.attentionHeads + head) * segmentStride() + segment;
    }
    AttentionPlan attentionPlan_;
    // Rows of the key, value and query products by key/value head; rows of
    // gate and up by quantization group; the attention's output columns (of
    // all tokens, one after another) by quantization group.
    RowUnits headRows_, groupRows_, attentionGroups_;
    // The SwiGLU's activations have their own space: they are quantized while
    // the gate and up products still read the others.
    QuantizedActivations activations_, intermediateActivations_;
};

} // namespace llm
