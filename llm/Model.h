#pragma once

#include "llm/ChatTemplate.h"
#include "llm/Log.h"
#include "llm/TokenGenerator.h"
#include "llm/Tokenizer.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace llm {

// A model directory ready to answer: its chat template, tokenizer and weights.
// One caller at a time; the model owns its worker threads.
class Model {
public:
    static std::unique_ptr<Model> load(const std::filesystem::path &directory, const LoadOptions &options = {});

    // Renders the chat template for (system, user) with the generation prompt,
    // tokenizes, prefills in steps of at most 512 tokens and decodes greedily
    // until an end-of-sequence id or maxTokens. onText receives complete UTF-8
    // chunks as they are produced; `stop` is checked before every token.
    // Stretches the answer copies from the prompt (corrections, examples that
    // repeat the expression, JSON answers) are checked several tokens a step.
    CompletionRecord generate(std::string_view system, std::string_view user, int maxTokens,
                              const std::function<void(std::string_view)> &onText, const std::atomic<bool> &stop);

    const Tokenizer &tokenizer() const { return tokenizer_; }
    std::string kernelName() const { return generator_->kernelName(); }
    size_t weightBytes() const { return generator_->weightBytes(); }
    int threads() const { return generator_->threads(); }

    // Lower level, for tools and tests.
    std::vector<int32_t> promptTokens(std::string_view system, std::string_view user) const;
    // generate() on ids: onToken sees each generated id, onText the text;
    // guesses of the next tokens come from `draftSource` (none when empty).
    CompletionRecord generateTokens(std::span<const int32_t> prompt, int maxTokens,
                                    const std::function<void(int32_t)> &onToken,
                                    const std::function<void(std::string_view)> &onText,
                                    const std::atomic<bool> &stop, std::span<const int32_t> draftSource = {});
    // Logits after the last of `tokens`, as from an empty cache.
    std::vector<float> logits(std::span<const int32_t> tokens) { return generator_->logits(tokens); }
    const std::vector<int32_t> &endOfSequenceIds() const { return endOfSequenceIds_; }

private:
    Model(Tokenizer tokenizer, ChatTemplate chatTemplate, std::unique_ptr<TokenGenerator> generator);

    Tokenizer tokenizer_;
    ChatTemplate chatTemplate_;
    std::unique_ptr<TokenGenerator> generator_;
    std::vector<int32_t> endOfSequenceIds_;
};

} // namespace llm
