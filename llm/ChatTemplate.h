#pragma once

#include "llm/jinja/Template.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace llm {

struct ChatMessage {
    std::string role;
    std::string content;
};

// The model's chat template: turns messages into the prompt text the model was
// trained on, rendered as the model's own tooling renders it.
class ChatTemplate {
public:
    // chat_template.jinja of the directory, else "chat_template" of its
    // tokenizer_config.json; the special tokens named in tokenizer_config.json
    // (bos_token, eos_token, …) are visible to the template.
    static ChatTemplate fromModelDirectory(const std::filesystem::path &directory);
    explicit ChatTemplate(std::string_view source, jinja::Dict specialTokens = {});

    // One system and one user message, with the generation prompt.
    std::string render(std::string_view system, std::string_view user) const;
    std::string render(const std::vector<ChatMessage> &messages, bool addGenerationPrompt) const;
    // Any variables, for templates and tests that need more than messages.
    std::string renderVariables(const jinja::Dict &variables) const;
    // The text of a special token tokenizer_config.json names ("eos_token", …).
    std::optional<std::string> specialToken(std::string_view name) const;

private:
    jinja::Template template_;
    jinja::Dict specialTokens_;
};

} // namespace llm
