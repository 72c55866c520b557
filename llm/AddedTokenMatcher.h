#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace llm {

// One entry of tokenizer.json's added_tokens.
struct AddedToken {
    int32_t id = 0;
    std::string content;
    bool special = false;
    bool singleWord = false; // only matched when not inside a word
    bool leftStrip = false;  // swallows the whitespace before it
    bool rightStrip = false; // swallows the whitespace after it
    bool normalized = false; // matched in normalized text rather than raw text
};

// Finds added tokens in text before it is split, leftmost first and the
// longest of those starting at the same place.
class AddedTokenMatcher {
public:
    explicit AddedTokenMatcher(std::vector<AddedToken> tokens);

    // A run of plain text (token empty) or one matched token.
    struct Segment {
        std::string_view text;
        std::optional<int32_t> token;
    };
    std::vector<Segment> split(std::string_view text) const;

private:
    struct Match {
        size_t begin, end;
        std::optional<int32_t> id; // empty: the text is there but may not be a token here
    };
    std::optional<Match> findAt(std::string_view text, size_t at) const;

    std::vector<AddedToken> tokens_;                     // longest first
    std::array<std::vector<size_t>, 256> byFirstByte_{}; // indices into tokens_
};

} // namespace llm
