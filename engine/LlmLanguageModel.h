#pragma once

#include "engine/LanguageModel.h"

#include <memory>

namespace llm {
class Model;
}

// The language model of our own inference runtime in llm/.
class LlmLanguageModel final : public LanguageModel {
public:
    // Reads weights, tokenizer and chat template from the directory; throws
    // llm::Error naming the file or field at fault.
    static std::shared_ptr<LanguageModel> load(const std::filesystem::path &directory);

    explicit LlmLanguageModel(std::unique_ptr<llm::Model> model);
    ~LlmLanguageModel() override;

    CompletionRecord generate(const std::string &system, const std::string &user, int maxTokens,
                              const std::function<void(std::string_view)> &onText,
                              const std::atomic<bool> &stop) override;

private:
    std::unique_ptr<llm::Model> m_model;
};
