#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace llm {

// The normalizer of tokenizer.json: Unicode normal forms (NFC, NFD, NFKC,
// NFKD), alone or in a Sequence, or none.
class TextNormalizer {
public:
    // `where` names the field in error messages.
    static TextNormalizer fromJson(const nlohmann::json &normalizer, const std::string &where);

    bool isIdentity() const { return forms_.empty(); }
    // Text must be valid UTF-8.
    std::string apply(std::string_view text) const;

private:
    std::vector<int> forms_; // utf8proc option sets, applied in order
};

} // namespace llm
