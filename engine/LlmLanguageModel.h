#pragma once

#include "engine/LanguageModel.h"
#include "llm/TokenGenerator.h"

#include <memory>

namespace llm {
class Model;
}

// The language model of our own inference runtime in llm/.
class LlmLanguageModel final : public LanguageModel {
public:
    // Reads weights, tokenizer and chat template from the directory; throws
    // llm::Error naming the file or field at fault, or CancellationError
    // once `stop` is requested.
    static std::shared_ptr<LanguageModel> load(const std::filesystem::path &directory, std::stop_token stop = {});
    // load() with other threads or kernel (benchmarks); the kept cache memory
    // is always the program's own limit.
    static std::shared_ptr<LlmLanguageModel> loadWithOptions(const std::filesystem::path &directory,
                                                             llm::LoadOptions options);

    explicit LlmLanguageModel(std::unique_ptr<llm::Model> model);
    ~LlmLanguageModel() override;

    CompletionRecord generate(const std::string &system, const std::string &user, int maxTokens,
                              const std::function<void(std::string_view)> &onText,
                              const std::atomic<bool> &stop) override;

    const llm::Model &model() const { return *m_model; }

private:
    std::unique_ptr<llm::Model> m_model;
};
