/*
 * Loads a model's chat template and special tokens from its directory and renders chat messages
 * into prompt text. fromModelDirectory reads tokenizer_config.json when present, collects the
 * standard special tokens, and takes the template from chat_template.jinja, or failing that from
 * the config's "chat_template" field. The render overloads build the "messages" list and
 * "add_generation_prompt" flag, and renderVariables puts the special tokens ahead of them before
 * rendering.
 */
#include "llm/ChatTemplate.h"

#include "llm/Error.h"
#include "llm/RegularFile.h"

#include <nlohmann/json.hpp>


namespace llm {

namespace {

// tokenizer_config.json writes special tokens as strings or as objects with
// a "content" field.
std::optional<std::string> tokenText(const nlohmann::json &value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_object() && value.contains("content") && value["content"].is_string())
        return value["content"].get<std::string>();
    return std::nullopt;
}

} // namespace

// Building the template can throw Error; fromModelDirectory catches it and prefixes where the
// source came from.
ChatTemplate::ChatTemplate(std::string_view source, jinja::Dict specialTokens)
    : template_(source), specialTokens_(std::move(specialTokens))
{
}

ChatTemplate ChatTemplate::fromModelDirectory(const std::filesystem::path &directory)
{
    const auto templateFile = directory / "chat_template.jinja";
    const auto configFile = directory / "tokenizer_config.json";
    // Without a config file this stays an empty object, so the lookups below find no tokens and no
    // template field.
    nlohmann::json config = nlohmann::json::object();
    if (std::filesystem::exists(configFile)) {
        try {
            config = nlohmann::json::parse(readRegularFile(configFile));
        } catch (const nlohmann::json::exception &error) {
            throw Error(configFile.string() + ": not valid JSON: " + error.what());
        }
        if (!config.is_object())
            throw Error(configFile.string() + ": not a JSON object");
    }
    jinja::Dict specialTokens;
    // A token that is neither a string nor an object with a string "content" is left out.
    for (const char *name : {"bos_token", "eos_token", "unk_token", "pad_token", "sep_token", "cls_token", "mask_token"})
        if (config.contains(name))
            if (const auto text = tokenText(config[name]))
                specialTokens.emplace_back(name, jinja::Value(*text));

    std::string source;
    std::string origin;
    // The .jinja file wins over the config field when both exist.
    if (std::filesystem::exists(templateFile)) {
        source = readRegularFile(templateFile);
        origin = templateFile.string();
    } else {
        origin = configFile.string() + ": chat_template";
        const auto &field = config.contains("chat_template") ? config["chat_template"] : nlohmann::json();
        if (field.is_string()) {
            source = field.get<std::string>();
        } else if (field.is_array()) {
            // Several named templates: the one called "default" is for chat.
            for (const auto &entry : field)
                if (entry.is_object() && entry.value("name", "") == "default" && entry.contains("template") &&
                    entry["template"].is_string())
                    source = entry["template"].get<std::string>();
            // Also thrown when the "default" entry's template is an empty string.
            if (source.empty())
                throw Error(origin + " has no template named \"default\"");
        } else {
            // A field that is missing or neither string nor array leaves no template to use.
            throw Error(directory.string() + ": no chat template (neither chat_template.jinja nor \"chat_template\" in tokenizer_config.json)");
        }
    }
    try {
        return ChatTemplate(source, std::move(specialTokens));
    } catch (const Error &error) {
        throw Error(origin + ": " + error.what());
    }
}

std::string ChatTemplate::render(std::string_view system, std::string_view user) const
{
    // One system turn and one user turn, ending with the generation prompt so the model answers
    // next.
    return render({{"system", std::string(system)}, {"user", std::string(user)}}, true);
}

std::string ChatTemplate::render(const std::vector<ChatMessage> &messages, bool addGenerationPrompt) const
{
    jinja::List list;
    for (const auto &message : messages)
        list.push_back(jinja::Dict{{"role", jinja::Value(message.role)}, {"content", jinja::Value(message.content)}});
    return renderVariables({{"messages", jinja::Value(std::move(list))}, {"add_generation_prompt", jinja::Value(addGenerationPrompt)}});
}

std::string ChatTemplate::renderVariables(const jinja::Dict &variables) const
{
    // Special tokens come first, the call's variables after them, in one list of pairs.
    jinja::Dict all = specialTokens_;
    all.insert(all.end(), variables.begin(), variables.end());
    return template_.render(all);
}

std::optional<std::string> ChatTemplate::specialToken(std::string_view name) const
{
    // Returns the first entry with that name; non-string values count as absent.
    for (const auto &[key, value] : specialTokens_)
        if (key == name && value.isString())
            return value.asString();
    return std::nullopt;
}

} // namespace llm
