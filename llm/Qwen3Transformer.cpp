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

size_t wholeTiles(int rows) { return size_t(rows + tileRows - 1) / tileRows * tileRows; }

// Attention's inner loops, cloned for AVX2 (no FMA, so every clone rounds
// the same way); 16 partial sums let the compiler use whole vectors.
__attribute__((target_clones("avx2", "default"))) float dot(const float *a, const float *b, int size)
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

__attribute__((target_clones("avx2", "default"))) void addScaled(float *to, float weight, const float *from,
                                                                 int size)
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
}

void Qwen3Transformer::reserve(int positions)
{
    if (positions <= capacity_)
        return;
    // Left uninitialised: the pages of positions not reached yet are never
    // touched, so a generous reservation costs address space, not memory.
    const size_t used = size_t(position_) * keyValueWidth_;
    for (int layer = 0; layer < config_.layers; ++layer)
        for (auto *cache : {&keyCache_[layer], &valueCache_[layer]}) {
            std::unique_ptr<float[]> grown(new float[size_t(positions) * keyValueWidth_]);
            if (*cache)
                std::copy_n(cache->get(), used, grown.get());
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
    normalizeRows(hidden_.data(), weights.inputNorm, tokens, normed_.data());
    const ActivationView x = quantize(normed_.data(), tokens, hiddenStride_, config_.hiddenSize);
    multiply({{&weights.query, query_.data(), queryStride_},
              {&weights.key, key_.data(), keyValueStride_},
              {&weights.value, value_.data(), keyValueStride_}},
             x);

    // Per-head norm and rotation of queries and keys; keys and values enter the cache.
    pool_.parallelFor(tokens, [&](int t) {
        for (int head = 0; head < config_.attentionHeads; ++head) {
            float *query = query_.data() + t * queryStride_ + head * headDim;
            rmsNorm(query, weights.queryNorm, query, headDim);
            rotate(query, t);
        }
        float *keyCache = keyCache_[layer].get() + size_t(position_ + t) * keyValueWidth_;
        float *valueCache = valueCache_[layer].get() + size_t(position_ + t) * keyValueWidth_;
        for (int head = 0; head < config_.keyValueHeads; ++head) {
            float *key = keyCache + head * headDim;
            rmsNorm(key_.data() + t * keyValueStride_ + head * headDim, weights.keyNorm, key, headDim);
            rotate(key, t);
        }
        std::copy_n(value_.data() + t * keyValueStride_, keyValueWidth_, valueCache);
    });

    pool_.parallelFor(tokens * config_.attentionHeads,
                      [&](int task) { attendHead(layer, task / config_.attentionHeads, task % config_.attentionHeads); });

    const ActivationView attended = quantize(attention_.data(), tokens, queryStride_, queryWidth_);
    multiply({{&weights.attentionOutput, projected_.data(), hiddenStride_}}, attended);
    for (int t = 0; t < tokens; ++t)
        for (int i = 0; i < config_.hiddenSize; ++i)
            hidden_[t * hiddenStride_ + i] += projected_[t * hiddenStride_ + i];
}

void Qwen3Transformer::attendHead(int layer, int token, int head)
{
    const int headDim = config_.headDim;
    const int keyValueHead = head / (config_.attentionHeads / config_.keyValueHeads);
    const int last = position_ + token; // causal: this token and all before it
    const float *query = query_.data() + token * queryStride_ + head * headDim;
    const float *keys = keyCache_[layer].get() + keyValueHead * headDim;
    const float *values = valueCache_[layer].get() + keyValueHead * headDim;
    const float scale = 1.0f / std::sqrt(float(headDim));

    float accumulated[maxHeadDim] = {};
    float scores[positionsPerBlock];
    float runningMax = -std::numeric_limits<float>::infinity(), runningSum = 0;
    for (int start = 0; start <= last; start += positionsPerBlock) {
        const int count = std::min(positionsPerBlock, last + 1 - start);
        float blockMax = -std::numeric_limits<float>::infinity();
        for (int i = 0; i < count; ++i) {
            scores[i] = dot(query, keys + size_t(start + i) * keyValueWidth_, headDim) * scale;
            blockMax = std::max(blockMax, scores[i]);
        }
        const float newMax = std::max(runningMax, blockMax);
        const float correction = std::exp(runningMax - newMax);
        runningSum *= correction;
        for (int d = 0; d < headDim; ++d)
            accumulated[d] *= correction;
        for (int i = 0; i < count; ++i) {
            const float weight = std::exp(scores[i] - newMax);
            runningSum += weight;
            addScaled(accumulated, weight, values + size_t(start + i) * keyValueWidth_, headDim);
        }
        runningMax = newMax;
    }
    float *out = attention_.data() + token * queryStride_ + head * headDim;
    for (int d = 0; d < headDim; ++d)
        out[d] = accumulated[d] / runningSum;
}

void Qwen3Transformer::mlpBlock(int layer, int tokens)
{
    const Qwen3LayerWeights &weights = weights_.layers[layer];
    const int width = config_.intermediateSize;
    normalizeRows(hidden_.data(), weights.postAttentionNorm, tokens, normed_.data());
    const ActivationView x = quantize(normed_.data(), tokens, hiddenStride_, config_.hiddenSize);
    multiply({{&weights.gate, gate_.data(), intermediateStride_}, {&weights.up, up_.data(), intermediateStride_}}, x);
    pool_.parallelFor(tokens, [&](int t) {
        float *gate = gate_.data() + t * intermediateStride_;
        const float *up = up_.data() + t * intermediateStride_;
        for (int i = 0; i < width; ++i)
            gate[i] = gate[i] / (1.0f + std::exp(-gate[i])) * up[i];
    });
    const ActivationView activated = quantize(gate_.data(), tokens, intermediateStride_, width);
    multiply({{&weights.down, projected_.data(), hiddenStride_}}, activated);
    for (int t = 0; t < tokens; ++t)
        for (int i = 0; i < config_.hiddenSize; ++i)
            hidden_[t * hiddenStride_ + i] += projected_[t * hiddenStride_ + i];
}

void Qwen3Transformer::outputLogits(int tokens)
{
    const float *last = hidden_.data() + (tokens - 1) * hiddenStride_;
    rmsNorm(last, weights_.finalNorm, normed_.data(), config_.hiddenSize);
    const ActivationView x = quantize(normed_.data(), 1, hiddenStride_, config_.hiddenSize);
    multiply({{&weights_.output(), logits_.data(), logits_.size()}}, x);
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

void Qwen3Transformer::normalizeRows(const float *in, const std::vector<float> &weight, int tokens, float *out)
{
    pool_.parallelFor(tokens, [&](int t) {
        rmsNorm(in + t * hiddenStride_, weight, out + t * hiddenStride_, config_.hiddenSize);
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

ActivationView Qwen3Transformer::quantize(const float *in, int tokens, size_t stride, int cols)
{
    pool_.parallelFor(tokens, [&](int t) { activations_.quantizeToken(t, in + t * stride, cols); });
    return activations_.view(tokens);
}

void Qwen3Transformer::multiply(std::initializer_list<Product> products, const ActivationView &x)
{
    // Split all products into chunks of tiles so every thread gets several.
    constexpr int maxProducts = 4;
    int firstChunk[maxProducts + 1] = {};
    int chunkTiles[maxProducts] = {};
    int totalTiles = 0;
    for (const Product &product : products)
        totalTiles += product.matrix->view().tiles;
    const int targetChunks = pool_.size() * 8;
    int index = 0;
    for (const Product &product : products) {
        const int tiles = product.matrix->view().tiles;
        chunkTiles[index] = std::max(1, totalTiles / targetChunks);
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
