#pragma once

#include "llm/ModelConfig.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace llm {

struct LoadOptions {
    int threads = 0;    // 0 = physical cores
    std::string kernel{}; // empty = the fastest this CPU runs; else a kernel's name (tests, benchmarks)
    // Key/value cache memory kept for the next generation; a larger cache is
    // released when a generation ends, so one long answer does not hold
    // gigabytes for the rest of the process.
    size_t keptCacheBytes = std::numeric_limits<size_t>::max();
    // A generation starts from the cached keys and values of the longest
    // prefix its prompt shares with the tokens cached last (requests of one
    // kind share their chat template and instructions). Off only to compare.
    bool reusePromptPrefix = true;
    // Checked at the start and between weight matrices; a requested stop
    // ends the load with LoadStopped.
    std::stop_token stop{};
};

enum class StopReason { endOfSequence, maxTokens, cancelled };

struct CompletionRecord {
    int promptTokens = 0;
    int reusedPromptTokens = 0; // of promptTokens, taken from the cache instead of computed
    int generatedTokens = 0;    // including an end-of-sequence token that ended generation
    int draftedTokens = 0;      // guessed from the draft source and checked by the model
    int acceptedDraftTokens = 0; // of draftedTokens, those the model agreed with
    double promptSeconds = 0;   // prefill, up to the first generated token
    double generationSeconds = 0; // the remaining tokens
    StopReason stopReason = StopReason::endOfSequence;
};

class Qwen3Transformer;
struct Qwen3Weights;
class ThreadPool;
struct Kernel;

// A loaded model working on token ids: greedy generation and logits.
class TokenGenerator {
public:
    static constexpr int maxStepTokens = 512;

    static std::unique_ptr<TokenGenerator> load(const std::filesystem::path &directory,
                                                const LoadOptions &options = {});
    ~TokenGenerator();

    // Greedy continuation of `prompt`: prefill in steps of at most
    // maxStepTokens, then one token at a time until one of `stopIds` or
    // `maxTokens` tokens. onToken sees every generated id except a stop id;
    // `stop` is checked before every token. The answer is the same bits as
    // from an empty cache, whatever the cache held before.
    // Where the answer copies `draftSource` (a correction copies its text), a
    // step checks the tokens copied from there along with the next one and
    // keeps those the model agrees with plus the model's own next token: one
    // read of the weights for several tokens, the same answer.
    CompletionRecord generate(std::span<const int32_t> prompt, int maxTokens, std::span<const int32_t> stopIds,
                              const std::function<void(int32_t)> &onToken, const std::atomic<bool> &stop,
                              std::span<const int32_t> draftSource = {});

    // Logits after the last of `tokens`, as from an empty cache.
    std::vector<float> logits(std::span<const int32_t> tokens);

    const ModelConfig &config() const { return config_; }
    // generation_config.json's eos_token_id, else config.json's; may be empty.
    const std::vector<int32_t> &endOfSequenceIds() const { return endOfSequenceIds_; }
    std::string kernelName() const;
    size_t weightBytes() const;
    // Weights of the matrix products (for figures such as FLOPS).
    size_t parameterCount() const;
    // Those that every token of a prompt is multiplied by: all but the
    // embedding and the output layer, which only a step's last token meets.
    size_t layerParameterCount() const;
    size_t keyValueBytesPerToken() const;
    // Key/value cache memory held now.
    size_t keyValueCacheBytes() const;
    int threads() const;

private:
    TokenGenerator() = default;
    // Keeps the cached prefix `tokens` starts with (short of the last token,
    // whose logits are needed), makes room for `more` tokens after `tokens`
    // and prefills the rest; returns the logits of the last token, or none
    // when stopped. `reused` is how many tokens came from the cache.
    std::span<const float> prefill(std::span<const int32_t> tokens, int more, const std::atomic<bool> *stop,
                                   int &reused);
    std::span<const float> step(std::span<const int32_t> tokens);
    // Steps `token` and the guesses after it; returns how many guesses the
    // model agreed with and its own token after them, and keeps only those
    // in the cache.
    int checkGuesses(int32_t token, std::span<const int32_t> guesses, int32_t &next);
    void releaseCacheAboveLimit();

    ModelConfig config_;
    std::vector<int32_t> endOfSequenceIds_;
    size_t keptCacheBytes_ = 0;
    bool reusePromptPrefix_ = true;
    std::vector<int32_t> cachedTokens_; // the tokens of the cached positions, in order
    std::vector<int32_t> checkedTokens_; // a token and the guesses after it, for one step
    const Kernel *kernel_ = nullptr;
    std::unique_ptr<ThreadPool> pool_;
    std::unique_ptr<Qwen3Weights> weights_;
    std::unique_ptr<Qwen3Transformer> transformer_;
};

} // namespace llm
