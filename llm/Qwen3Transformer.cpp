#include "llm/Qwen3Transformer.h"

#include "llm/Error.h"
#include "llm/ThreadPool.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace llm {

namespace {

constexpr int maxHeadDim = 512;
constexpr int positionsPerBlock = 64; // positions scored at once in the online softmax
constexpr int maxSharedHeads = 8;     // query heads attended in one pass over their keys and values
constexpr int maxSplits = 8;          // parts of one head's positions attended on different threads
// Columns per task of element-wise work: a single token's work is split too,
// or all other threads would wait for it.
constexpr int spanColumns = 1024;

size_t wholeTiles(int rows) { return size_t(rows + tileRows - 1) / tileRows * tileRows; }

// Attention's inner loops, cloned for AVX2 on x86-64 (no FMA, so every clone
// rounds the same way); 16 partial sums let the compiler use whole vectors.
#if defined(__x86_64__)
#define ATTENTION_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define ATTENTION_LOOP
#endif

ATTENTION_LOOP float dot(const float *a, const float *b, int size)
{
    float partial[16] = {};
    int i = 0;
    for (; i + 16 <= size; i += 16)
        for (int k = 0; k < 16; ++k)
            partial[k] += a[i + k] * b[i + k];
    float sum = 0;
    for (int k = 0; k < 16; ++k)
        sum += partial[k];
    for (; i < size; ++i)
        sum += a[i] * b[i];
    return sum;
}

ATTENTION_LOOP void addScaled(float *to, float weight, const float *from, int size)
{
    for (int i = 0; i < size; ++i)
        to[i] += weight * from[i];
}

} // namespace

Qwen3Transformer::Qwen3Transformer(const ModelConfig &config, const Qwen3Weights &weights, ThreadPool &pool,
                                   const MatMulKernel &kernel, int maxStepTokens)
    : config_(config), weights_(weights), pool_(pool), kernel_(kernel), maxStepTokens_(maxStepTokens),
      queryWidth_(config.attentionHeads * config.headDim), keyValueWidth_(config.keyValueHeads * config.headDim),
      hiddenStride_(wholeTiles(config.hiddenSize)), queryStride_(wholeTiles(queryWidth_)),
      keyValueStride_(wholeTiles(keyValueWidth_)), intermediateStride_(wholeTiles(config.intermediateSize)),
      keyCache_(config.layers), valueCache_(config.layers),
      activations_(maxStepTokens, std::max({config.hiddenSize, config.intermediateSize, queryWidth_}),
                   config.groupSize)
{
    if (config.headDim > maxHeadDim)
        throw Error("head_dim " + std::to_string(config.headDim) + " is larger than " + std::to_string(maxHeadDim));
    const int half = config.headDim / 2;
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
    logits_.resize(wholeTiles(config.vocabSize));
    cosines_.resize(tokens * half);
    sines_.resize(tokens * half);
    // Positions are split only while tokens * runs * splits stays within twice
    // the threads, so this much room is enough.
    const size_t splitStates = size_t(2 * pool.size()) * config.attentionHeads;
    splitMax_.resize(splitStates);
    splitSum_.resize(splitStates);
    splitAccumulated_.resize(splitStates * config.headDim);
    splitsDone_ = std::make_unique<std::atomic<int>[]>(size_t(2 * pool.size()));
}

void Qwen3Transformer::reserve(int positions)
{
    if (positions <= capacity_)
        return;
    // Left uninitialised: the pages of positions not reached yet are never
    // touched, so a generous reservation costs address space, not memory.
    const size_t used = size_t(position_) * config_.headDim;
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
}

void Qwen3Transformer::releaseCache()
{
    for (int layer = 0; layer < config_.layers; ++layer) {
        keyCache_[layer].reset();
        valueCache_[layer].reset();
    }
    capacity_ = 0;
    position_ = 0;
}

std::span<const float> Qwen3Transformer::step(std::span<const int32_t> tokens)
{
    const int count = int(tokens.size());
    if (count == 0 || count > maxStepTokens_)
        throw Error("a step takes 1 to " + std::to_string(maxStepTokens_) + " tokens, not " + std::to_string(count));
    if (position_ + count > capacity_)
        reserve(std::max(position_ + count, capacity_ * 2));

    const int half = config_.headDim / 2;
    for (int t = 0; t < count; ++t)
        for (int i = 0; i < half; ++i) {
            const double angle = double(position_ + t) * inverseFrequencies_[i];
            cosines_[t * half + i] = float(std::cos(angle));
            sines_[t * half + i] = float(std::sin(angle));
        }

    embed(tokens);
    for (int layer = 0; layer < config_.layers; ++layer) {
        attentionBlock(layer, count);
        mlpBlock(layer, count);
    }
    outputLogits(count);
    position_ += count;
    return std::span<const float>(logits_.data(), config_.vocabSize);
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
    const int headDim = config_.headDim;
    const ActivationView x = normalizeAndQuantize(hidden_.data(), weights.inputNorm, tokens);
    multiply({{&weights.query, query_.data(), queryStride_},
              {&weights.key, key_.data(), keyValueStride_},
              {&weights.value, value_.data(), keyValueStride_}},
             x);

    // Per-head norm and rotation of queries and keys; keys and values enter
    // the cache. One task per token and key/value head with its query heads.
    const int headsPerKeyValue = config_.attentionHeads / config_.keyValueHeads;
    pool_.parallelFor(tokens * config_.keyValueHeads, [&](int task) {
        const int t = task / config_.keyValueHeads, head = task % config_.keyValueHeads;
        for (int q = head * headsPerKeyValue; q < (head + 1) * headsPerKeyValue; ++q) {
            float *query = query_.data() + t * queryStride_ + q * headDim;
            rmsNorm(query, weights.queryNorm, query, headDim);
            rotate(query, t);
        }
        float *key = cached(keyCache_[layer], head, position_ + t);
        rmsNorm(key_.data() + t * keyValueStride_ + head * headDim, weights.keyNorm, key, headDim);
        rotate(key, t);
        std::copy_n(value_.data() + t * keyValueStride_ + head * headDim, headDim,
                    cached(valueCache_[layer], head, position_ + t));
    });

    // One task per token, run of query heads that share a key/value head and
    // split of the positions. A single token's few runs are split so that all
    // threads have work; the last split of a run to finish merges the
    // splits' softmax states.
    const int runsPerKeyValue = (headsPerKeyValue + maxSharedHeads - 1) / maxSharedHeads;
    const int runsPerToken = config_.keyValueHeads * runsPerKeyValue;
    const int firstTokenBlocks = position_ / positionsPerBlock + 1;
    const int splits = std::clamp(2 * pool_.size() / (tokens * runsPerToken), 1, std::min(maxSplits, firstTokenBlocks));
    if (splits > 1)
        for (int group = 0; group < tokens * runsPerToken; ++group)
            splitsDone_[group].store(0, std::memory_order_relaxed);
    pool_.parallelFor(tokens * runsPerToken * splits, [&](int task) {
        const int split = task % splits, group = task / splits;
        const int run = group % runsPerToken, t = group / runsPerToken;
        const int keyValueHead = run / runsPerKeyValue, offset = run % runsPerKeyValue * maxSharedHeads;
        const int firstHead = keyValueHead * headsPerKeyValue + offset;
        const int heads = std::min(maxSharedHeads, headsPerKeyValue - offset);
        attendHeads(layer, t, firstHead, heads, split, splits);
        if (splits > 1 && splitsDone_[group].fetch_add(1, std::memory_order_acq_rel) == splits - 1)
            for (int h = 0; h < heads; ++h)
                mergeSplits(t, firstHead + h, splits);
    });

    const ActivationView attended = quantize(attention_.data(), tokens, queryStride_, queryWidth_);
    multiply({{&weights.attentionOutput, projected_.data(), hiddenStride_}}, attended);
    addToHidden(projected_.data(), tokens);
}

void Qwen3Transformer::attendHeads(int layer, int token, int firstHead, int heads, int split, int splits)
{
    const int headDim = config_.headDim;
    const int keyValueHead = firstHead / (config_.attentionHeads / config_.keyValueHeads);
    const int positions = position_ + token + 1; // causal: this token and all before it
    const int blocks = (positions + positionsPerBlock - 1) / positionsPerBlock;
    const int firstBlock = blocks * split / splits, endBlock = blocks * (split + 1) / splits;
    const float *keys = cached(keyCache_[layer], keyValueHead, 0);
    const float *values = cached(valueCache_[layer], keyValueHead, 0);
    const float scale = 1.0f / std::sqrt(float(headDim));

    // Each head's sums run in the same order as if it were alone; sharing
    // the pass only means each key and value is fetched once for all heads.
    const float *queries[maxSharedHeads];
    float accumulated[maxSharedHeads][maxHeadDim]; // only [heads][headDim] is used
    float scores[maxSharedHeads][positionsPerBlock];
    float weights[maxSharedHeads][positionsPerBlock];
    float runningMax[maxSharedHeads], runningSum[maxSharedHeads] = {};
    for (int h = 0; h < heads; ++h) {
        queries[h] = query_.data() + token * queryStride_ + (firstHead + h) * headDim;
        std::fill_n(accumulated[h], headDim, 0.0f);
        runningMax[h] = -std::numeric_limits<float>::infinity();
    }
    for (int block = firstBlock; block < endBlock; ++block) {
        const int start = block * positionsPerBlock, count = std::min(positionsPerBlock, positions - start);
        for (int i = 0; i < count; ++i) {
            const float *key = keys + size_t(start + i) * headDim;
            for (int h = 0; h < heads; ++h)
                scores[h][i] = dot(queries[h], key, headDim) * scale;
        }
        for (int h = 0; h < heads; ++h) {
            float blockMax = -std::numeric_limits<float>::infinity();
            for (int i = 0; i < count; ++i)
                blockMax = std::max(blockMax, scores[h][i]);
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
                addScaled(accumulated[h], weights[h][i], value, headDim);
        }
    }
    for (int h = 0; h < heads; ++h) {
        if (splits == 1) {
            float *out = attention_.data() + token * queryStride_ + (firstHead + h) * headDim;
            for (int d = 0; d < headDim; ++d)
                out[d] = accumulated[h][d] / runningSum[h];
        } else {
            const size_t at = (size_t(token) * config_.attentionHeads + firstHead + h) * splits + split;
            splitMax_[at] = runningMax[h];
            splitSum_[at] = runningSum[h];
            std::copy_n(accumulated[h], headDim, splitAccumulated_.data() + at * headDim);
        }
    }
}

void Qwen3Transformer::mergeSplits(int token, int head, int splits)
{
    // At least one split saw positions, so the largest maximum is finite and
    // splits without positions weigh exp(-inf) = 0.
    const int headDim = config_.headDim;
    const size_t first = (size_t(token) * config_.attentionHeads + head) * splits;
    float largest = -std::numeric_limits<float>::infinity();
    for (int s = 0; s < splits; ++s)
        largest = std::max(largest, splitMax_[first + s]);
    float *out = attention_.data() + token * queryStride_ + head * headDim;
    std::fill_n(out, headDim, 0.0f);
    float sum = 0;
    for (int s = 0; s < splits; ++s) {
        const float weight = std::exp(splitMax_[first + s] - largest);
        sum += weight * splitSum_[first + s];
        addScaled(out, weight, splitAccumulated_.data() + (first + s) * headDim, headDim);
    }
    for (int d = 0; d < headDim; ++d)
        out[d] /= sum;
}

void Qwen3Transformer::mlpBlock(int layer, int tokens)
{
    const Qwen3LayerWeights &weights = weights_.layers[layer];
    const int width = config_.intermediateSize;
    const ActivationView x = normalizeAndQuantize(hidden_.data(), weights.postAttentionNorm, tokens);
    multiply({{&weights.gate, gate_.data(), intermediateStride_}, {&weights.up, up_.data(), intermediateStride_}}, x);
    const ActivationView activated =
        quantize(gate_.data(), tokens, intermediateStride_, width, [&](int t, int begin, int end) {
            float *gate = gate_.data() + t * intermediateStride_;
            const float *up = up_.data() + t * intermediateStride_;
            for (int i = begin; i < end; ++i)
                gate[i] = gate[i] / (1.0f + std::exp(-gate[i])) * up[i];
        });
    multiply({{&weights.down, projected_.data(), hiddenStride_}}, activated);
    addToHidden(projected_.data(), tokens);
}

void Qwen3Transformer::outputLogits(int tokens)
{
    const float *last = hidden_.data() + (tokens - 1) * hiddenStride_;
    const ActivationView x = normalizeAndQuantize(last, weights_.finalNorm, 1);
    multiply({{&weights_.output(), logits_.data(), logits_.size()}}, x);
}

template <typename Work>
void Qwen3Transformer::forEachSpan(int tokens, int width, Work &&work)
{
    // Whole quantization groups per span, so quantizing can share the split.
    const int groupSize = activations_.groupSize();
    const int spanWidth = std::max(1, spanColumns / groupSize) * groupSize;
    const int spansPerToken = (width + spanWidth - 1) / spanWidth;
    pool_.parallelFor(tokens * spansPerToken, [&](int task) {
        const int begin = task % spansPerToken * spanWidth;
        work(task / spansPerToken, begin, std::min(width, begin + spanWidth));
    });
}

void Qwen3Transformer::rmsNorm(const float *in, const std::vector<float> &weight, float *out, int size) const
{
    float squares = 0;
    for (int i = 0; i < size; ++i)
        squares += in[i] * in[i];
    const float inverse = 1.0f / std::sqrt(squares / float(size) + config_.rmsNormEps);
    for (int i = 0; i < size; ++i)
        out[i] = in[i] * inverse * weight[i];
}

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

void Qwen3Transformer::addToHidden(const float *rows, int tokens)
{
    pool_.parallelFor(tokens, [&](int t) {
        float *hidden = hidden_.data() + t * hiddenStride_;
        const float *row = rows + t * hiddenStride_;
        for (int i = 0; i < config_.hiddenSize; ++i)
            hidden[i] += row[i];
    });
}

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

template <typename Prepare>
ActivationView Qwen3Transformer::quantize(const float *in, int tokens, size_t stride, int cols, Prepare &&prepare)
{
    if (cols % activations_.groupSize() != 0)
        throw Error("width " + std::to_string(cols) + " is not a whole number of quantization groups");
    forEachSpan(tokens, cols, [&](int t, int begin, int end) {
        prepare(t, begin, end);
        const int groupSize = activations_.groupSize();
        activations_.quantizeGroups(t, in + t * stride, begin / groupSize, end / groupSize);
    });
    return activations_.view(tokens);
}

void Qwen3Transformer::multiply(std::initializer_list<Product> products, const ActivationView &x)
{
    constexpr int maxProducts = 4;
    int firstChunk[maxProducts + 1] = {};
    int chunkTiles[maxProducts] = {};
    int totalTiles = 0;
    for (const Product &product : products)
        totalTiles += product.matrix->view().tiles;
    int index = 0;
    for (const Product &product : products) {
        const int tiles = product.matrix->view().tiles;
        chunkTiles[index] = tilesPerTask(totalTiles, pool_.size());
        firstChunk[index + 1] = firstChunk[index] + (tiles + chunkTiles[index] - 1) / chunkTiles[index];
        ++index;
    }
    const Product *list = products.begin();
    pool_.parallelFor(firstChunk[index], [&](int chunk) {
        int p = 0;
        while (chunk >= firstChunk[p + 1])
            ++p;
        const MatrixView &view = list[p].matrix->view();
        const int begin = (chunk - firstChunk[p]) * chunkTiles[p];
        const int end = std::min(view.tiles, begin + chunkTiles[p]);
        kernel_.multiply(view, begin, end, x, list[p].out, list[p].outStride);
    });
}

} // namespace llm
