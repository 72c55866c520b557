#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

// What the local runtime needs from a language model: one greedy generation
// for a system and a user message, streamed as UTF-8 chunks. Calls come from
// one thread at a time (the runtime's executor).
class LanguageModel {
public:
    enum class StopReason { endOfSequence, maxTokens, cancelled };

    struct CompletionRecord {
        int promptTokens = 0;
        int generatedTokens = 0;
        double promptSeconds = 0;
        double generationSeconds = 0;
        StopReason stopReason = StopReason::endOfSequence;
    };

    virtual ~LanguageModel() = default;

    // Applies the model's chat template to the two messages and decodes
    // greedily until the end of the sequence or `maxTokens`. `onText` gets
    // complete UTF-8 chunks in order; `stop` is read before every token and
    // ends the generation with StopReason::cancelled.
    virtual CompletionRecord generate(const std::string &system, const std::string &user, int maxTokens,
                                      const std::function<void(std::string_view)> &onText,
                                      const std::atomic<bool> &stop) = 0;
};

// Loads the model of a model directory; throws when it cannot. A requested
// `stop` ends it early with CancellationError, leaving no model. Runs on the
// runtime's executor, never on the main thread.
using LanguageModelLoader =
    std::function<std::shared_ptr<LanguageModel>(const std::filesystem::path &directory, std::stop_token stop)>;
