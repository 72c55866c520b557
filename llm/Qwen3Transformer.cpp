/*
 * Runs a Qwen3 decoder forward pass over a batch of tokens and keeps each layer's keys and values
 * so later steps attend to all earlier positions. step validates the batch, grows the cache,
 * computes rotary angles and embeds the tokens, then runs attentionBlock and mlpBlock for every
 * layer. Each block normalizes and quantizes the residual rows hidden_, multiplies them by
 * quantized matrices on the thread pool and adds the result back. Follow-up work runs from
 * completion callbacks as soon as the rows it needs are written, and the next matrices are
 * prefetched before each product. position_ advances only at the end of step, so every cache write
 * in a step uses position_ plus the token's index.
 */
#include "llm/Qwen3Transformer.h"

#include "llm/Error.h"
#include "llm/ThreadPool.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace llm {

namespace {

// Bound on head_dim: attendHeads and foldKeptSegments hold per-head vectors in stack arrays of
// this length.
constexpr int maxHeadDim = 512;

// ceil(rows / tileRows) * tileRows, so each token's buffer row spans a whole number of tiles.
size_t wholeTiles(int rows) { return size_t(rows + tileRows - 1) / tileRows * tileRows; }

} // namespace

// headRows_ has one unit per key-value head: its key rows, its value rows and the rows of every
// query head sharing it, in the key, value, query order of attentionBlock's products. groupRows_
// has one unit per quantization group of gate and up. activations_ is as wide as the larger of
// hiddenSize and queryWidth_ because it holds the normalized hidden rows and, later, attention
// outputs.
Qwen3Transformer::Qwen3Transformer(const ModelConfig &config, const Qwen3Weights &weights, ThreadPool &pool,
                                   const Kernel &kernel, int maxStepTokens)
    : config_(config), weights_(weights), pool_(pool), kernel_(kernel), maxStepTokens_(maxStepTokens),
      queryWidth_(config.attentionHeads * config.headDim), keyValueWidth_(config.keyValueHeads * config.headDim),
      hiddenStride_(wholeTiles(config.hiddenSize)), queryStride_(wholeTiles(queryWidth_)),
      keyValueStride_(wholeTiles(keyValueWidth_)), intermediateStride_(wholeTiles(config.intermediateSize)),
      logitStride_(wholeTiles(config.vocabSize)),
      keyCache_(config.layers), valueCache_(config.layers),
      attentionPlan_(config.attentionHeads, config.keyValueHeads, pool.size()),
      headRows_(config.keyValueHeads, std::array{config.headDim, config.headDim,
                                                 config.attentionHeads / config.keyValueHeads * config.headDim}),
      groupRows_(config.intermediateSize / config.groupSize, std::array{config.groupSize, config.groupSize}),
      attentionGroups_(maxStepTokens * (queryWidth_ / config.groupSize), std::array{config.groupSize}),
      activations_(maxStepTokens, std::max(config.hiddenSize, queryWidth_), config.groupSize),
      intermediateActivations_(maxStepTokens, config.intermediateSize, config.groupSize)
{
    if (config.headDim > maxHeadDim)
        throw Error("head_dim " + std::to_string(config.headDim) + " is larger than " + std::to_string(maxHeadDim));
    const int half = config.headDim / 2;
    // Rotary frequency theta^(-2i/headDim) for pair i; with headDim 128 and theta 1e6, i = 0 gives
    // 1 and i = 32 gives 0.001.
    for (int i = 0; i < half; ++i)
        inverseFrequencies_.push_back(std::pow(config.ropeTheta, -2.0 * i / config.headDim));
    const size_t tokens = size_t(maxStepTokens);
    hidden_.resize(tokens * hiddenStride_);
    normed_.resize(tokens * hiddenStride_);
    query_.resize(tokens * queryStride_);
    key_.resize(tokens * keyValueStride_);
    value_.resize(tokens * keyValueStride_);
    attention_.resize(tokens * queryStride_);
    projected_.resize(tokens * hiddenStride_);
    gate_.resize(tokens * intermediateStride_);
    up_.resize(tokens * intermediateStride_);
    // Logits are kept for at most maxLogitRows tokens, not for a whole step.
    logits_.resize(maxLogitRows * logitStride_);
    cosines_.resize(tokens * half);
    sines_.resize(tokens * half);
}

// Grows every layer's key and value caches to `positions` positions; a request no larger than the
// current capacity does nothing.
void Qwen3Transformer::reserve(int positions)
{
    if (positions <= capacity_)
        return;
    // Left uninitialised: the pages of positions not reached yet are never
    // touched, so a generous reservation costs address space, not memory.
    const size_t used = size_t(position_) * config_.headDim;
    // Each head's positions lie together, with a stride of the capacity, so growing moves every
    // head: the first position_ vectors of head h go from offset h * capacity_ * headDim to h *
    // positions * headDim.
    for (int layer = 0; layer < config_.layers; ++layer)
        for (auto *cache : {&keyCache_[layer], &valueCache_[layer]}) {
            std::unique_ptr<float[]> grown(new float[size_t(positions) * keyValueWidth_]);
            if (*cache)
                for (int head = 0; head < config_.keyValueHeads; ++head)
                    std::copy_n(cache->get() + head * size_t(capacity_) * config_.headDim, used,
                                grown.get() + head * size_t(positions) * config_.headDim);
            *cache = std::move(grown);
        }
    capacity_ = positions;
    // The segment states of split attention tasks are resized on every growth. Their size is
    // maxSplitTokens times the attention heads times segmentStride().
    const size_t states = size_t(attentionPlan_.maxSplitTokens()) * config_.attentionHeads * segmentStride();
    segmentMax_.resize(states);
    segmentSum_.resize(states);
    segmentAccumulated_.resize(states * config_.headDim);
}

// Frees all caches and restarts at position 0; the next step reserves again.
void Qwen3Transformer::releaseCache()
{
    for (int layer = 0; layer < config_.layers; ++layer) {
        keyCache_[layer].reset();
        valueCache_[layer].reset();
    }
    capacity_ = 0;
    position_ = 0;
}

void Qwen3Transformer::step(std::span<const int32_t> tokens, int logitRows)
{
    const int count = int(tokens.size());
    if (count == 0 || count > maxStepTokens_)
        throw Error("a step takes 1 to " + std::to_string(maxStepTokens_) + " tokens, not " + std::to_string(count));
    if (logitRows < 1 || logitRows > std::min(count, maxLogitRows))
        throw Error("a step of " + std::to_string(count) + " tokens cannot keep " + std::to_string(logitRows) +
                    " rows of logits");
    // Growth at least doubles the capacity: at capacity 512, position 500 and 20 tokens,
    // reserve(max(520, 1024)) gives 1024.
    if (position_ + count > capacity_)
        reserve(std::max(position_ + count, capacity_ * 2));

    // The angles must exist before the layers run, since prepareHead rotates each token's queries
    // and keys with them.
    computeRotations(count);
    embed(tokens);
    for (int layer = 0; layer < config_.layers; ++layer) {
        attentionBlock(layer, count);
        mlpBlock(layer, count);
    }
    outputLogits(count, logitRows);
    // Advanced last, so an invalid token id thrown from embed leaves position_ unchanged.
    position_ += count;
}

void Qwen3Transformer::computeRotations(int tokens)
{
    const int half = config_.headDim / 2;
    for (int t = 0; t < tokens; ++t)
        for (int i = 0; i < half; ++i) {
            // Angle for the absolute position position_ + t, computed in double and then rounded
            // to float.
            const double angle = double(position_ + t) * inverseFrequencies_[i];
            cosines_[t * half + i] = float(std::cos(angle));
            sines_[t * half + i] = float(std::sin(angle));
        }
}

void Qwen3Transformer::embed(std::span<const int32_t> tokens)
{
    for (size_t t = 0; t < tokens.size(); ++t) {
        if (tokens[t] < 0 || tokens[t] >= config_.vocabSize)
            throw Error("token id " + std::to_string(tokens[t]) + " is outside the vocabulary of " +
                        std::to_string(config_.vocabSize));
        weights_.embedding.dequantizeRow(tokens[t], hidden_.data() + t * hiddenStride_);
    }
}

void Qwen3Transformer::attentionBlock(int layer, int tokens)
{
    const Qwen3LayerWeights &weights = weights_.layers[layer];
    // x lives in activations_, which attend overwrites later in this block with the attention
    // output.
    const ActivationView x = normalizeAndQuantize(hidden_.data(), weights.inputNorm, tokens);
    // prefetchAttention and attend both read the tasks planned here from position_ and the token
    // count.
    attentionPlan_.plan(position_, tokens);
    prefetchAttention(layer);
    // Keys and values first: a head is then complete as soon as its queries
    // are, and the heads' preparation spreads over the round.
    multiply({{&weights.key.view(), key_.data(), keyValueStride_},
              {&weights.value.view(), value_.data(), keyValueStride_},
              {&weights.query.view(), query_.data(), queryStride_}},
             x, headRows_, [&](int keyValueHead) {
                 // Runs once all three products have written this key-value head's unit, so its
                 // keys, values and queries exist for every token and can be prepared while other
                 // heads are still being multiplied.
                 for (int t = 0; t < tokens; ++t)
                     prepareHead(layer, t, keyValueHead);
             });
    prefetch({&weights.attentionOutput.view()});
    attend(layer, tokens);
    // attend left the attention output quantized in activations_, in place of the normalized rows
    // x.
    const ActivationView attended = activations_.view(tokens);
    prefetch({&weights.gate.view(), &weights.up.view()});
    multiply({{&weights.attentionOutput.view(), projected_.data(), hiddenStride_}}, attended);
    addToHidden(projected_.data(), tokens);
}

void Qwen3Transformer::mlpBlock(int layer, int tokens)
{
    const Qwen3LayerWeights &weights = weights_.layers[layer];
    const ActivationView x = normalizeAndQuantize(hidden_.data(), weights.postAttentionNorm, tokens);
    prefetch({&weights.down.view()});
    // A quantization group is activated and quantized as soon as both its gate and up rows are
    // written, so intermediateActivations_ is complete when the round ends.
    multiply({{&weights.gate.view(), gate_.data(), intermediateStride_},
              {&weights.up.view(), up_.data(), intermediateStride_}},
             x, groupRows_, [&](int group) { activateGroup(tokens, group); });
    const ActivationView activated = intermediateActivations_.view(tokens);
    // Before the down product, prefetch what comes next: the next layer's first matrices, or the
    // output matrix after the last layer.
    if (layer + 1 < config_.layers) {
        const Qwen3LayerWeights &next = weights_.layers[layer + 1];
        prefetch({&next.key.view(), &next.value.view(), &next.query.view()});
    } else {
        prefetch({&weights_.output().view()});
    }
    multiply({{&weights.down.view(), projected_.data(), hiddenStride_}}, activated);
    addToHidden(projected_.data(), tokens);
}

void Qwen3Transformer::outputLogits(int tokens, int rows)
{
    // Only the last `rows` tokens get logits: with 8 tokens and 1 row, token 7 is normalized and
    // becomes logits row 0.
    const float *kept = hidden_.data() + (tokens - rows) * hiddenStride_;
    const ActivationView x = normalizeAndQuantize(kept, weights_.finalNorm, rows);
    // The next step begins with the first layer's products.
    const Qwen3LayerWeights &first = weights_.layers[0];
    prefetch({&first.key.view(), &first.value.view(), &first.query.view()});
    multiply({{&weights_.output().view(), logits_.data(), logitStride_}}, x);
}

// SiLU of gate times up, written in place in gate_ for one group across all tokens, after which
// that group is quantized. Different groups touch disjoint columns.
void Qwen3Transformer::activateGroup(int tokens, int group)
{
    const int groupSize = config_.groupSize;
    for (int t = 0; t < tokens; ++t) {
        float *gate = gate_.data() + t * intermediateStride_;
        const float *up = up_.data() + t * intermediateStride_;
        for (int i = group * groupSize; i < (group + 1) * groupSize; ++i)
            gate[i] = gate[i] / (1.0f + std::exp(-gate[i])) * up[i];
        intermediateActivations_.quantizeGroups(t, gate, group, group + 1);
    }
}

// Each query head sharing this key-value head is normalized and rotated in place. The key is
// normalized straight into its cache slot at position_ + token and rotated there, and the value is
// copied unchanged.
void Qwen3Transformer::prepareHead(int layer, int token, int keyValueHead)
{
    const Qwen3LayerWeights &weights = weights_.layers[layer];
    const int headDim = config_.headDim;
    const int headsPerKeyValue = config_.attentionHeads / config_.keyValueHeads;
    for (int q = keyValueHead * headsPerKeyValue; q < (keyValueHead + 1) * headsPerKeyValue; ++q) {
        float *query = query_.data() + token * queryStride_ + q * headDim;
        rmsNorm(query, weights.queryNorm, query, headDim);
        rotate(query, token);
    }
    float *key = cached(keyCache_[layer], keyValueHead, position_ + token);
    rmsNorm(key_.data() + token * keyValueStride_ + keyValueHead * headDim, weights.keyNorm, key, headDim);
    rotate(key, token);
    std::copy_n(value_.data() + token * keyValueStride_ + keyValueHead * headDim, headDim,
                cached(valueCache_[layer], keyValueHead, position_ + token));
}

// Each thread covers only the first task of its run. Segment bounds are converted to positions and
// clamped to position_, so a segment lying wholly in this step yields zero bytes.
void Qwen3Transformer::prefetchAttention(int layer)
{
    // A task's keys and values of the positions cached before this step.
    pool_.prefetchWhileIdle([&](int thread) {
        ThreadPool::FirstReads reads{};
        if (const ThreadPool::Run run = pool_.runOf(attentionPlan_.tasks(), thread); run.begin < run.end) {
            const AttentionPlan::Task task = attentionPlan_.task(run.begin);
            const int begin = std::min(position_, task.segmentBegin * AttentionPlan::segmentPositions);
            const int end = std::min(position_, task.segmentEnd * AttentionPlan::segmentPositions);
            const size_t bytes = size_t(end - begin) * config_.headDim * sizeof(float);
            reads = {{{cached(keyCache_[layer], task.keyValueHead, begin), bytes},
                      {cached(valueCache_[layer], task.keyValueHead, begin), bytes}}};
        }
        return reads;
    });
}

void Qwen3Transformer::attend(int layer, int tokens)
{
    // One unit per quantization group of each token's queryWidth_ outputs, token-major: unit =
    // token * groups + group.
    const int groups = queryWidth_ / config_.groupSize;
    attentionGroups_.reset(tokens * groups);
    // Marks the task's heads of one token as written in that flat index; each unit reported
    // complete is quantized as that token's group.
    auto written = [&](const AttentionPlan::Task &task) {
        const int begin = task.token * queryWidth_ + task.firstHead * config_.headDim;
        attentionGroups_.written(0, begin, begin + task.heads * config_.headDim, [&](int unit) {
            const int token = unit / groups, group = unit % groups;
            activations_.quantizeGroups(token, attention_.data() + token * queryStride_, group, group + 1);
        });
    };
    pool_.parallelFor(attentionPlan_.tasks(), [&](int index) {
        const AttentionPlan::Task task = attentionPlan_.task(index);
        attendHeads(layer, task);
        // A task with one split has already normalized its heads. Split tasks only store segment
        // states, and just the call for which lastSplitDone holds folds them and writes the
        // output.
        if (task.splits == 1) {
            written(task);
        } else if (attentionPlan_.lastSplitDone(task)) {
            foldKeptSegments(task);
            written(task);
        }
    });
}

void Qwen3Transformer::attendHeads(int layer, const AttentionPlan::Task &task)
{
    constexpr int blockSize = AttentionPlan::positionsPerBlock;
    constexpr int maxHeads = AttentionPlan::maxSharedHeads;
    const int headDim = config_.headDim;
    const int heads = task.heads;
    const float *keys = cached(keyCache_[layer], task.keyValueHead, 0);
    const float *values = cached(valueCache_[layer], task.keyValueHead, 0);
    // Scores are scaled by 1/sqrt(headDim), about 0.088 for headDim 128.
    const float scale = 1.0f / std::sqrt(float(headDim));

    // Online softmax over the blocks of each segment. Each head's sums run in
    // the same order as if it were alone; sharing the pass only means each
    // key and value is fetched once for all heads.
    const float *queries[maxHeads];
    float accumulated[maxHeads][maxHeadDim]; // only [heads][headDim] is used
    float scores[maxHeads][blockSize];
    float weights[maxHeads][blockSize];
    float runningMax[maxHeads], runningSum[maxHeads];
    SoftmaxState folded[maxHeads];
    float foldedValues[maxHeads][maxHeadDim];
    for (int h = 0; h < heads; ++h) {
        queries[h] = query_.data() + task.token * queryStride_ + (task.firstHead + h) * headDim;
        // folded starts empty (max -inf, sum 0), so the first fold takes a segment unchanged.
        folded[h] = {-std::numeric_limits<float>::infinity(), 0, foldedValues[h]};
        std::fill_n(foldedValues[h], headDim, 0.0f);
    }
    // Each segment starts from a fresh running state, so its result does not depend on which task
    // computes it.
    for (int segment = task.segmentBegin; segment < task.segmentEnd; ++segment) {
        for (int h = 0; h < heads; ++h) {
            std::fill_n(accumulated[h], headDim, 0.0f);
            runningMax[h] = -std::numeric_limits<float>::infinity();
            runningSum[h] = 0;
        }
        // task.positions cuts the last segment short.
        const int segmentEnd = std::min(task.positions, (segment + 1) * AttentionPlan::segmentPositions);
        for (int start = segment * AttentionPlan::segmentPositions; start < segmentEnd; start += blockSize) {
            const int count = std::min(blockSize, segmentEnd - start);
            // Keys are the outer loop, so each key is read once for all heads.
            for (int i = 0; i < count; ++i) {
                const float *key = keys + size_t(start + i) * headDim;
                for (int h = 0; h < heads; ++h)
                    scores[h][i] = kernel_.dot(queries[h], key, headDim) * scale;
            }
            for (int h = 0; h < heads; ++h) {
                float blockMax = -std::numeric_limits<float>::infinity();
                for (int i = 0; i < count; ++i)
                    blockMax = std::max(blockMax, scores[h][i]);
                // The running state is rescaled to the new maximum. After scores 1 and 2 the max
                // is 2 and the sum is e^-1 + 1 = 1.368; a block with score 3 multiplies that by
                // e^-1, to 0.503, and adds 1, giving 1.503. On the first block the correction is
                // exp(-inf) = 0 on the zero state.
                const float newMax = std::max(runningMax[h], blockMax);
                const float correction = std::exp(runningMax[h] - newMax);
                runningSum[h] *= correction;
                for (int d = 0; d < headDim; ++d)
                    accumulated[h][d] *= correction;
                for (int i = 0; i < count; ++i) {
                    weights[h][i] = std::exp(scores[h][i] - newMax);
                    runningSum[h] += weights[h][i];
                }
                runningMax[h] = newMax;
            }
            for (int i = 0; i < count; ++i) {
                const float *value = values + size_t(start + i) * headDim;
                for (int h = 0; h < heads; ++h)
                    kernel_.addScaled(accumulated[h], weights[h][i], value, headDim);
            }
        }
        // Unsplit tasks fold their segments in order; split tasks store each segment's state for
        // foldKeptSegments.
        for (int h = 0; h < heads; ++h) {
            if (task.splits == 1) {
                fold(folded[h], {runningMax[h], runningSum[h], accumulated[h]});
            } else {
                const size_t at = segmentState(task.token, task.firstHead + h, segment);
                segmentMax_[at] = runningMax[h];
                segmentSum_[at] = runningSum[h];
                std::copy_n(accumulated[h], headDim, segmentAccumulated_.data() + at * headDim);
            }
        }
    }
    if (task.splits == 1)
        for (int h = 0; h < heads; ++h)
            normalize(folded[h], task.token, task.firstHead + h);
}

// Folds every segment of each head from the stored states in segment order, the same order an
// unsplit task uses, then normalizes.
void Qwen3Transformer::foldKeptSegments(const AttentionPlan::Task &task)
{
    float foldedValues[maxHeadDim];
    for (int head = task.firstHead; head < task.firstHead + task.heads; ++head) {
        SoftmaxState folded{-std::numeric_limits<float>::infinity(), 0, foldedValues};
        std::fill_n(foldedValues, config_.headDim, 0.0f);
        for (int segment = 0; segment < AttentionPlan::segments(task.positions); ++segment) {
            const size_t at = segmentState(task.token, head, segment);
            fold(folded, {segmentMax_[at], segmentSum_[at], segmentAccumulated_.data() + at * config_.headDim});
        }
        normalize(folded, task.token, head);
    }
}

// Rescales both states to the larger maximum and adds them. With into at (max 2, sum 3) and a
// segment at (max 5, sum 1), keep = e^-3 = 0.050 and the sum becomes 0.149 + 1 = 1.149; the values
// get the same weights.
void Qwen3Transformer::fold(SoftmaxState &into, const SoftmaxState &segment) const
{
    // Into an empty state (maximum -inf) the segment comes unchanged: its
    // weight is exp(0) = 1 and the empty one's exp(-inf) = 0.
    const float largest = std::max(into.max, segment.max);
    const float keep = std::exp(into.max - largest), add = std::exp(segment.max - largest);
    into.sum = into.sum * keep + segment.sum * add;
    for (int d = 0; d < config_.headDim; ++d)
        into.values[d] *= keep;
    kernel_.addScaled(into.values, add, segment.values, config_.headDim);
    into.max = largest;
}

// Divides the weighted value sum by the softmax sum into the head's slice of attention_.
void Qwen3Transformer::normalize(const SoftmaxState &state, int token, int head)
{
    float *out = attention_.data() + token * queryStride_ + head * config_.headDim;
    for (int d = 0; d < config_.headDim; ++d)
        out[d] = state.values[d] / state.sum;
}

// out = in / sqrt(mean(in^2) + eps) * weight. in and out may be the same array, as in prepareHead,
// because all squares are summed before any element is written.
void Qwen3Transformer::rmsNorm(const float *in, const std::vector<float> &weight, float *out, int size) const
{
    float squares = 0;
    for (int i = 0; i < size; ++i)
        squares += in[i] * in[i];
    const float inverse = 1.0f / std::sqrt(squares / float(size) + config_.rmsNormEps);
    for (int i = 0; i < size; ++i)
        out[i] = in[i] * inverse * weight[i];
}

// Pairs element i with element i + headDim/2 (0 with 64 for headDim 128) and rotates each pair by
// the token's angle i.
void Qwen3Transformer::rotate(float *head, int token) const
{
    // Rotary embedding on the two halves of the head (not interleaved pairs).
    const int half = config_.headDim / 2;
    const float *cosines = cosines_.data() + token * half;
    const float *sines = sines_.data() + token * half;
    for (int i = 0; i < half; ++i) {
        const float first = head[i], second = head[i + half];
        head[i] = first * cosines[i] - second * sines[i];
        head[i + half] = second * cosines[i] + first * sines[i];
    }
}

// Writes rows 0 to tokens - 1 of normed_ and activations_ wherever `rows` starts, so outputLogits'
// offset rows land at the front.
ActivationView Qwen3Transformer::normalizeAndQuantize(const float *rows, const std::vector<float> &weight, int tokens)
{
    // A token at a time: a single token's row is too short to be worth a
    // second round over the threads.
    const int groups = config_.hiddenSize / activations_.groupSize();
    pool_.parallelFor(tokens, [&](int t) {
        float *normed = normed_.data() + t * hiddenStride_;
        rmsNorm(rows + t * hiddenStride_, weight, normed, config_.hiddenSize);
        activations_.quantizeGroups(t, normed, 0, groups);
    });
    return activations_.view(tokens);
}

// Only the first hiddenSize columns are added; the padding up to hiddenStride_ is left alone.
void Qwen3Transformer::addToHidden(const float *rows, int tokens)
{
    pool_.parallelFor(tokens, [&](int t) {
        float *hidden = hidden_.data() + t * hiddenStride_;
        const float *row = rows + t * hiddenStride_;
        for (int i = 0; i < config_.hiddenSize; ++i)
            hidden[i] += row[i];
    });
}

void Qwen3Transformer::prefetch(std::initializer_list<const MatrixView *> matrices)
{
    prefetchProducts(pool_, matrices);
}

void Qwen3Transformer::multiply(std::initializer_list<MatrixProduct> products, const ActivationView &x)
{
    multiplyProducts(pool_, kernel_, products, x);
}

// Resets every unit, then turns each finished tile range of a product into rows [tileBegin *
// tileRows, tileEnd * tileRows). `units` can then call `complete` for each unit whose rows in all
// products are written.
template <typename Complete>
void Qwen3Transformer::multiply(std::initializer_list<MatrixProduct> products, const ActivationView &x,
                                RowUnits &units, Complete &&complete)
{
    units.reset(units.maxUnits());
    multiplyProducts(pool_, kernel_, products, x, [&](int product, int tileBegin, int tileEnd) {
        units.written(product, tileBegin * tileRows, tileEnd * tileRows, complete);
    });
}

} // namespace llm
