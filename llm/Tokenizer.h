#pragma once

#include "llm/StreamingDecoder.h" // part of the tokenizer's interface

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace simdjson {
struct padded_string;
}

namespace llm {

// Byte-level BPE as tokenizer.json describes it: added tokens matched first,
// then the normalizer, the pre-tokenizer's split and the ranked merges.
// Immutable once loaded; encode and decode may run on several threads.
class Tokenizer {
public:
    static Tokenizer fromFile(const std::filesystem::path &tokenizerJson);
    // `source` names the text in error messages.
    static Tokenizer fromJsonText(std::string_view json, const std::string &source);
    ~Tokenizer();
    Tokenizer(Tokenizer &&) noexcept;
    Tokenizer &operator=(Tokenizer &&) noexcept;

    // Added and special tokens written in the text become their ids. Text that
    // is not valid UTF-8 is an Error.
    std::vector<int32_t> encode(std::string_view utf8) const;
    // Raw bytes, possibly an incomplete UTF-8 sequence at the end (a character
    // split across tokens). Ids that name no token add nothing.
    std::string decode(std::span<const int32_t> ids) const;
    // A vocabulary entry in its stored form ("Ġthe") or an added token's text.
    std::optional<int32_t> tokenId(std::string_view token) const;
    // One past the largest token id.
    size_t vocabularySize() const;

private:
    struct Parts;
    explicit Tokenizer(std::unique_ptr<Parts> parts);
    static Tokenizer fromPaddedJson(const simdjson::padded_string &json, const std::string &source);
    void encodeNormalized(std::string_view text, std::vector<int32_t> &ids) const;

    std::unique_ptr<Parts> parts_;
};

} // namespace llm
