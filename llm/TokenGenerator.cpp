/*
 * Loads a model directory and generates from it by greedy choice. load reads config.json and
 * generation_config.json, picks a kernel and a thread count, and builds the weights from the
 * SafeTensors files with the pool's help; it then builds the transformer over those weights.
 * cachedTokens_ always lists the tokens of the transformer's cached positions, so prefill can keep
 * a shared prefix, and every step, rewind and release updates both together. generate prefills,
 * then emits one greedy token per step, or several when copied draft guesses pass checkGuesses.
 * Each generate or logits call ends with releaseCacheAboveLimit.
 */
#include "llm/TokenGenerator.h"

#include "llm/CopiedDraft.h"
#include "llm/Error.h"
#include "llm/RegularFile.h"
#include "llm/Log.h"
#include "llm/Kernel.h"
#include "llm/Qwen3Transformer.h"
#include "llm/Qwen3Weights.h"
#include "llm/SafeTensors.h"
#include "llm/ThreadPool.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace llm {

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Damaged weights (NaN or infinite values) poison every later step; greedy
// choice among such logits would still pick some token, so it is an error.
std::span<const float> checkedLogits(std::span<const float> logits)
{
    // Every value is checked, not just the largest one, so a single NaN anywhere in the row is an
    // error.
    for (const float value : logits)
        if (!std::isfinite(value))
            throw NonFiniteValue("the model computed a value that is not a finite number; its weights are probably damaged");
    return logits;
}

// eos_token_id of generation_config.json (a number or a list), if the file has one.
std::vector<int32_t> generationConfigEndOfSequence(const std::filesystem::path &file)
{
    std::vector<int32_t> ids;
    // A missing file gives an empty list, and load then falls back to config.json's ids.
    if (!std::filesystem::exists(file))
        return ids;
    // With a null callback and exceptions turned off, invalid JSON parses to a discarded value
    // instead of throwing, so the error below can name the file.
    const nlohmann::json json = nlohmann::json::parse(readRegularFile(file), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        throw Error(file.string() + ": not a JSON object");
    const auto eos = json.find("eos_token_id");
    if (eos == json.end() || eos->is_null())
        return ids;
    // A single integer becomes a one-entry list. An array must hold only integers. An absent or
    // null field gives an empty list.
    if (eos->is_number_integer()) {
        ids.push_back(eos->get<int32_t>());
    } else if (eos->is_array() && std::all_of(eos->begin(), eos->end(), [](const auto &id) { return id.is_number_integer(); })) {
        ids = eos->get<std::vector<int32_t>>();
    } else {
        throw Error(file.string() + ": field \"eos_token_id\" must be a token id or a list of them");
    }
    return ids;
}

// The greedy choice: the first of the largest logits.
int32_t greedyToken(std::span<const float> logits)
{
    // checkedLogits returns the same span, so its begin and logits.end() bound one range.
    // max_element keeps the first of equal maxima, so {1, 3, 3} picks token 1.
    const auto largest = std::max_element(checkedLogits(logits).begin(), logits.end());
    return int32_t(largest - logits.begin());
}

// Multiplied in size_t so a large matrix cannot overflow int.
size_t matrixParameters(const QuantizedMatrix &matrix) { return size_t(matrix.rows()) * matrix.cols(); }

} // namespace

std::unique_ptr<TokenGenerator> TokenGenerator::load(const std::filesystem::path &directory, const LoadOptions &options)
{
    const auto start = Clock::now();
    // Built with new because the constructor is private and make_unique cannot reach it.
    std::unique_ptr<TokenGenerator> generator(new TokenGenerator);
    generator->config_ = ModelConfig::fromFile(directory / "config.json");
    generator->endOfSequenceIds_ = generationConfigEndOfSequence(directory / "generation_config.json");
    generator->keptCacheBytes_ = options.keptCacheBytes;
    generator->reusePromptPrefix_ = options.reusePromptPrefix;
    if (generator->endOfSequenceIds_.empty())
        generator->endOfSequenceIds_ = generator->config_.eosTokenIds;

    if (options.kernel.empty()) {
        // An empty name takes bestKernel. A named kernel comes back null when this CPU cannot run
        // it.
        generator->kernel_ = &bestKernel();
    } else {
        generator->kernel_ = kernelNamed(options.kernel.c_str());
        if (!generator->kernel_)
            throw Error("kernel \"" + options.kernel + "\" does not run on this CPU");
    }
    const int threads = options.threads > 0 ? options.threads : ThreadPool::physicalCores();
    // The pool comes before the weights because Qwen3Weights::load does its work on it.
    generator->pool_ = std::make_unique<ThreadPool>(threads);
    {
        // The mapping goes away once the weights are repacked.
        const SafeTensors tensors = SafeTensors::openDirectory(directory);
        generator->weights_ =
            std::make_unique<Qwen3Weights>(Qwen3Weights::load(generator->config_, tensors, *generator->pool_,
                                                              options.stop));
    }
    // The transformer takes maxStepTokens as its step size, the same size prefill uses to cut a
    // prompt into chunks.
    generator->transformer_ = std::make_unique<Qwen3Transformer>(generator->config_, *generator->weights_,
                                                                 *generator->pool_, *generator->kernel_, maxStepTokens);
    char line[200];
    std::snprintf(line, sizeof line, "llm: loaded %s (%.2f GB) in %.2f s; kernel %s, %d threads",
                  directory.filename().c_str(), double(generator->weightBytes()) / 1e9, secondsSince(start),
                  generator->kernel_->name, threads);
    logLine(line);
    return generator;
}

TokenGenerator::~TokenGenerator() = default;

std::span<const float> TokenGenerator::prefill(std::span<const int32_t> tokens, int more,
                                               const std::atomic<bool> *stop, int &reused)
{
    // Every token's keys and values are the same bits however the tokens
    // were cut into steps, so a shared prefix needs no second computation.
    size_t kept = 0;
    if (reusePromptPrefix_) {
        // The last token is never taken from the cache, because its logits must be computed. With
        // cached [5,6,7,8] and tokens [5,6,7], limit is 2 and token 7 is stepped again. Callers
        // must pass at least one token.
        const size_t limit = std::min(cachedTokens_.size(), tokens.size() - 1);
        while (kept < limit && cachedTokens_[kept] == tokens[kept])
            ++kept;
    }
    // Trimming the list and rewinding the transformer to the same count keeps the two aligned.
    // With reuse off, kept stays 0 and everything is recomputed.
    cachedTokens_.resize(kept);
    transformer_->rewind(int(kept));
    transformer_->reserve(int(tokens.size()) + more);
    reused = int(kept);

    std::span<const float> logits;
    // With 1200 new tokens the steps take 512, 512 and 176, and the logits are those of the last
    // one. Since kept is below tokens.size(), at least one step runs. A stop seen before a step
    // returns an empty span, and the steps already done stay cached.
    for (size_t start = kept; start < tokens.size(); start += maxStepTokens) {
        if (stop && stop->load())
            return {};
        logits = step(tokens.subspan(start, std::min<size_t>(maxStepTokens, tokens.size() - start)));
    }
    return logits;
}

std::span<const float> TokenGenerator::step(std::span<const int32_t> tokens)
{
    const std::span<const float> logits = transformer_->step(tokens);
    // Appended only after the transformer step returns, so the list matches the cached positions.
    cachedTokens_.insert(cachedTokens_.end(), tokens.begin(), tokens.end());
    return checkedLogits(logits);
}

CompletionRecord TokenGenerator::generate(std::span<const int32_t> prompt, int maxTokens,
                                          std::span<const int32_t> stopIds,
                                          const std::function<void(int32_t)> &onToken, const std::atomic<bool> &stop,
                                          std::span<const int32_t> draftSource)
{
    if (prompt.empty())
        throw Error("the prompt has no tokens");
    const int limit = config_.maxPositionEmbeddings;
    if (int(prompt.size()) >= limit)
        throw Error("the prompt has " + std::to_string(prompt.size()) + " tokens; the model takes at most " +
                    std::to_string(limit));
    // Room is left inside the position limit: with a limit of 100 and a 90-token prompt, at most
    // 10 tokens are generated.
    maxTokens = std::min(maxTokens, limit - int(prompt.size()));

    CompletionRecord record;
    record.promptTokens = int(prompt.size());
    record.stopReason = StopReason::maxTokens;

    const auto promptStart = Clock::now();
    // When maxTokens is 0 or less there is no prefill, logits stay empty, and the record ends with
    // maxTokens.
    std::span<const float> logits =
        maxTokens > 0 ? prefill(prompt, maxTokens, &stop, record.reusedPromptTokens) : std::span<const float>();
    record.promptSeconds = secondsSince(promptStart);
    // An empty result from a real prefill can only mean the stop flag was seen.
    if (maxTokens > 0 && logits.empty())
        record.stopReason = StopReason::cancelled;

    const auto generationStart = Clock::now();
    // Hands `token` to the caller; false when the answer ends with it or
    // before it.
    std::vector<int32_t> answer;
    answer.reserve(size_t(std::max(maxTokens, 0)));
    // A stop id is counted in generatedTokens but never handed to onToken or added to answer. A
    // normal token is handed over first and then ends the answer once the count reaches maxTokens;
    // with maxTokens 3, the third call delivers its token and returns false.
    auto emit = [&](int32_t token) {
        if (stop.load()) {
            record.stopReason = StopReason::cancelled;
            return false;
        }
        ++record.generatedTokens;
        if (std::find(stopIds.begin(), stopIds.end(), token) != stopIds.end()) {
            record.stopReason = StopReason::endOfSequence;
            return false;
        }
        onToken(token);
        answer.push_back(token);
        return record.generatedTokens < maxTokens;
    };
    CopiedDraft draft(draftSource);
    // The value 0 is never used when logits are empty, because the loop then does not run.
    int32_t next = logits.empty() ? 0 : greedyToken(logits);
    while (!logits.empty() && emit(next)) {
        // Every guess the model agrees with is one token more from this step:
        // at most as many as the answer may still have after `next`.
        const int room = std::min(Qwen3Transformer::maxLogitRows - 1, maxTokens - record.generatedTokens - 1);
        std::span<const int32_t> guesses = draft.after(answer, room);
        // Nothing after an end of the answer would be used.
        if (const auto end = std::find_first_of(guesses.begin(), guesses.end(), stopIds.begin(), stopIds.end());
            end != guesses.end())
            guesses = guesses.first(size_t(end - guesses.begin()) + 1);
        // checkGuesses overwrites next with the model's token after the agreed guesses, so the
        // current one is saved first.
        const int32_t token = next;
        const int agreed = checkGuesses(token, guesses, next);
        draft.checked(int(guesses.size()), agreed);
        record.draftedTokens += int(guesses.size());
        record.acceptedDraftTokens += agreed;
        // Agreed guesses are emitted in order. all_of stops at the first one that ends the answer,
        // and the loop then breaks. Otherwise the next pass emits the model's own `next`.
        if (!std::all_of(guesses.begin(), guesses.begin() + agreed, emit))
            break;
    }
    record.generationSeconds = secondsSince(generationStart);
    releaseCacheAboveLimit();
    return record;
}

int TokenGenerator::checkGuesses(int32_t token, std::span<const int32_t> guesses, int32_t &next)
{
    // A member buffer is reused, so a step does not allocate a new vector.
    checkedTokens_.assign(1, token);
    checkedTokens_.insert(checkedTokens_.end(), guesses.begin(), guesses.end());
    const int rows = int(checkedTokens_.size());
    transformer_->step(checkedTokens_, rows);
    // The logits after token i are the model's choice for guess i.
    int agreed = 0;
    next = greedyToken(transformer_->logits(0));
    // With guesses [a,b,c] where the model predicts a, then b, then d, agreed is 2 and next is d.
    while (agreed < int(guesses.size()) && next == guesses[agreed])
        next = greedyToken(transformer_->logits(++agreed));
    // The positions of the guesses it did not agree with are taken again.
    transformer_->rewind(transformer_->position() - (rows - 1 - agreed));
    cachedTokens_.insert(cachedTokens_.end(), checkedTokens_.begin(), checkedTokens_.begin() + 1 + agreed);
    return agreed;
}

std::vector<float> TokenGenerator::logits(std::span<const int32_t> tokens)
{
    if (tokens.empty())
        throw Error("logits need at least one token");
    int reused = 0;
    // This reuses the cached prefix like generate does, reserving no room beyond the tokens and
    // taking no stop flag, so the result is never empty.
    const auto values = prefill(tokens, 0, nullptr, reused);
    // The values are copied out before releaseCacheAboveLimit can release the transformer's cache.
    std::vector<float> result(values.begin(), values.end());
    releaseCacheAboveLimit();
    return result;
}

std::string TokenGenerator::kernelName() const { return kernel_->name; }

size_t TokenGenerator::weightBytes() const { return weights_->bytes(); }

size_t TokenGenerator::parameterCount() const
{
    return matrixParameters(weights_->embedding) + matrixParameters(weights_->untiedOutput) + layerParameterCount();
}

size_t TokenGenerator::layerParameterCount() const
{
    size_t total = 0;
    for (const auto &layer : weights_->layers)
        for (const QuantizedMatrix *matrix : {&layer.query, &layer.key, &layer.value, &layer.attentionOutput,
                                              &layer.gate, &layer.up, &layer.down})
            total += matrixParameters(*matrix);
    return total;
}

size_t TokenGenerator::keyValueBytesPerToken() const
{
    // The 2 counts keys and values. With 28 layers, 8 heads and headDim 128 this is 2*28*8*128*4 =
    // 229376 bytes per token.
    return size_t(2) * config_.layers * config_.keyValueHeads * config_.headDim * sizeof(float);
}

size_t TokenGenerator::keyValueCacheBytes() const
{
    // This uses the reserved capacity, not the filled positions, because that is the memory
    // actually held.
    return size_t(transformer_->capacity()) * keyValueBytesPerToken();
}

void TokenGenerator::releaseCacheAboveLimit()
{
    // keptCacheBytes_ defaults to the largest size_t, so by default nothing is released. Clearing
    // cachedTokens_ with the cache means the next prefill reuses nothing.
    if (keyValueCacheBytes() > keptCacheBytes_) {
        transformer_->releaseCache();
        cachedTokens_.clear();
    }
}

int TokenGenerator::threads() const { return pool_->size(); }

} // namespace llm
