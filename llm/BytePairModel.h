#pragma once

#include "llm/ByteLevel.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace llm {

// The "BPE" model of tokenizer.json over the byte-level alphabet: the
// vocabulary and the ranked merges that turn a piece's bytes into token ids.
class BytePairModel {
public:
    // Checks the model's settings: every field but "vocab" and "merges", which
    // follow through addToken and addMerge. `where` names the field in errors.
    static BytePairModel fromSettings(const nlohmann::json &settings, const std::string &where);
    void reserve(size_t tokens, size_t merges);
    void addToken(std::string_view token, int64_t id);
    // After the last token, before the first merge.
    void finishVocabulary();
    // Merges come in rank order, the most frequent first.
    void addMerge(std::string_view left, std::string_view right);

    // Appends the ids of one pre-tokenized piece (raw bytes).
    void encodePiece(std::string_view bytes, std::vector<int32_t> &ids) const;

    // Raw bytes of a vocabulary entry; nullopt for ids outside the vocabulary.
    std::optional<std::string_view> tokenBytes(int32_t id) const;
    // Id of a vocabulary entry written in the byte-level alphabet ("Ġthe").
    std::optional<int32_t> tokenId(std::string_view token) const;
    // One past the largest id.
    size_t idLimit() const { return textOfId_.size(); }

private:
    // Loading 151k tokens and merges into node-based maps took most of the
    // load time; these flat open-addressing tables take a fraction of it and
    // keep lookups while encoding to one cache line.
    struct Span {
        uint32_t offset = 0;
        uint32_t length = 0; // 0: no token has this id
    };
    struct MergeSlot {
        uint64_t pair = emptyPair;
        int32_t rank = 0;
        int32_t result = 0;
    };
    static constexpr uint64_t emptyPair = ~uint64_t(0);

    static uint64_t pairKey(int32_t left, int32_t right)
    {
        return (static_cast<uint64_t>(static_cast<uint32_t>(left)) << 32) | static_cast<uint32_t>(right);
    }
    std::string_view textOf(int32_t id) const;
    const MergeSlot *findMerge(int32_t left, int32_t right) const;
    void growTokenSlots(size_t wanted);
    void growMergeSlots(size_t wanted);
    void insertTokenSlot(int32_t id);

    std::string where_;
    ByteLevel byteLevel_;
    std::string texts_; // byte-level forms, back to back
    std::string bytes_; // raw bytes, back to back
    std::vector<Span> textOfId_;
    std::vector<Span> bytesOfId_;
    std::vector<int32_t> tokenSlots_; // ids by hash of text, -1 empty
    size_t tokenCount_ = 0;
    std::vector<MergeSlot> mergeSlots_;
    size_t mergeCount_ = 0;
    std::array<int32_t, 256> idOfByte_{};
    bool ignoreMerges_ = false;
};

} // namespace llm
