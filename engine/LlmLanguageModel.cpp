/*
 * Adapts llm::Model to the LanguageModel interface. Loading sets the kept cache size and turns a
 * stopped load into CancellationError. generate passes every argument through, then copies the
 * record field by field and translates the stop reason.
 */
#include "LlmLanguageModel.h"

#include "async/Cancellation.h"
#include "llm/LoadStopped.h"
#include "llm/Model.h"

namespace {

// Memory kept for reuse between generations stays within 128 MiB; the cache
// of a longer conversation is given back when its generation ends.
constexpr size_t keptCacheBytes = 134217728;

LanguageModel::StopReason stopReasonOf(llm::StopReason reason)
{
    switch (reason) {
    case llm::StopReason::endOfSequence: return LanguageModel::StopReason::endOfSequence;
    case llm::StopReason::maxTokens: return LanguageModel::StopReason::maxTokens;
    case llm::StopReason::cancelled: return LanguageModel::StopReason::cancelled;
    }
    // Reached only if the value lies outside the listed cases; it is then reported as a normal end
    // of sequence.
    return LanguageModel::StopReason::endOfSequence;
}

} // namespace

std::shared_ptr<LanguageModel> LlmLanguageModel::load(const std::filesystem::path &directory, std::stop_token stop)
{
    // Only the stop token is set here; every other load option keeps its default.
    return loadWithOptions(directory, {.stop = std::move(stop)});
}

std::shared_ptr<LlmLanguageModel> LlmLanguageModel::loadWithOptions(const std::filesystem::path &directory,
                                                                    llm::LoadOptions options)
{
    // Overwrites any keptCacheBytes the caller passed, so every model loaded through this class
    // uses the same limit.
    options.keptCacheBytes = keptCacheBytes;
    try {
        // Exceptions other than llm::LoadStopped propagate to the caller unchanged.
        return std::make_shared<LlmLanguageModel>(llm::Model::load(directory, options));
    } catch (const llm::LoadStopped &) {
        // A stopped load is the caller's cancellation, not a damaged model.
        throw CancellationError();
    }
}

LlmLanguageModel::LlmLanguageModel(std::unique_ptr<llm::Model> model) : m_model(std::move(model)) {}

LlmLanguageModel::~LlmLanguageModel() = default;

LanguageModel::CompletionRecord LlmLanguageModel::generate(const std::string &system, const std::string &user,
                                                           int maxTokens,
                                                           const std::function<void(std::string_view)> &onText,
                                                           const std::atomic<bool> &stop)
{
    // Token counts and timings are copied as they are; only the stop reason needs translating
    // between the two enums.
    const llm::CompletionRecord record = m_model->generate(system, user, maxTokens, onText, stop);
    return CompletionRecord{record.promptTokens, record.generatedTokens, record.promptSeconds,
                            record.generationSeconds, stopReasonOf(record.stopReason)};
}
