/*
 * Turns a tokenizer.json normalizer into an ordered list of utf8proc option sets, flattening
 * nested Sequences depth-first, and applies them one after another with utf8proc_map. A null
 * normalizer gives an empty list, which apply treats as the identity.
 */
#include "llm/TextNormalizer.h"

#include "llm/Error.h"

#include <nlohmann/json.hpp>
#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace llm {

namespace {

// Every supported form includes UTF8PROC_STABLE, so 0 can only mean an unsupported type.
int formOptions(const std::string &type)
{
    if (type == "NFC")
        return UTF8PROC_STABLE | UTF8PROC_COMPOSE;
    if (type == "NFD")
        return UTF8PROC_STABLE | UTF8PROC_DECOMPOSE;
    if (type == "NFKC")
        return UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_COMPAT;
    if (type == "NFKD")
        return UTF8PROC_STABLE | UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT;
    return 0;
}

// Recurses into Sequence steps and extends where with the step's path, e.g.
// "normalizer.normalizers[1]", so errors point at the failing element.
void addForms(const nlohmann::json &normalizer, const std::string &where, std::vector<int> &forms)
{
    if (normalizer.is_null())
        return;
    if (!normalizer.is_object() || !normalizer.contains("type") || !normalizer["type"].is_string())
        throw Error(where + " has no \"type\"");
    const auto type = normalizer["type"].get<std::string>();
    if (type == "Sequence") {
        // value() gives null when the key is missing, which the array check then reports.
        const auto &steps = normalizer.value("normalizers", nlohmann::json());
        if (!steps.is_array())
            throw Error(where + ".normalizers is missing or not an array");
        for (size_t i = 0; i < steps.size(); ++i)
            addForms(steps[i], where + ".normalizers[" + std::to_string(i) + "]", forms);
        return;
    }
    const int options = formOptions(type);
    if (options == 0)
        throw Error(where + ": normalizer type \"" + type + "\" is not supported");
    forms.push_back(options);
}

} // namespace

TextNormalizer TextNormalizer::fromJson(const nlohmann::json &normalizer, const std::string &where)
{
    TextNormalizer result;
    addForms(normalizer, where, result.forms_);
    return result;
}

std::string TextNormalizer::apply(std::string_view text) const
{
    // ASCII is unchanged by every normal form, and it is most of what we see.
    if (forms_.empty() || std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(text);
    std::string current(text);
    for (const int options : forms_) {
        utf8proc_uint8_t *mapped = nullptr;
        // utf8proc_map allocates the result with malloc and returns its length, or a negative
        // error code.
        const auto length = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t *>(current.data()),
                                         static_cast<utf8proc_ssize_t>(current.size()), &mapped,
                                         static_cast<utf8proc_option_t>(options));
        if (length < 0)
            throw Error(std::string("cannot normalize text: ") + utf8proc_errmsg(length));
        // Frees the buffer once it has been copied, even if assign throws.
        std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owner(mapped, &std::free);
        current.assign(reinterpret_cast<const char *>(mapped), static_cast<size_t>(length));
    }
    return current;
}

} // namespace llm
