#pragma once

#include "llm/ByteLevel.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace llm {

// The "BPE" model of tokenizer.json over the byte-level alphabet: the
// vocabulary and the ranked merges that turn a piece's bytes into token ids.
class BytePairModel {
public:
    // `where` names the field in error messages.
    static BytePairModel fromJson(const nlohmann::json &model, const std::string &where);

    // Appends the ids of one pre-tokenized piece (raw bytes).
    void encodePiece(std::string_view bytes, std::vector<int32_t> &ids) const;

    // Raw bytes of a vocabulary entry; nullptr for ids outside the vocabulary.
    const std::string *tokenBytes(int32_t id) const;
    // Id of a vocabulary entry written in the byte-level alphabet ("Ġthe").
    std::optional<int32_t> tokenId(std::string_view token) const;
    // One past the largest id.
    size_t idLimit() const { return bytesOfId_.size(); }

private:
    struct Merge {
        int32_t rank;
        int32_t result;
    };
    static uint64_t pairKey(int32_t left, int32_t right)
    {
        return (static_cast<uint64_t>(static_cast<uint32_t>(left)) << 32) | static_cast<uint32_t>(right);
    }
    const Merge *findMerge(int32_t left, int32_t right) const;

    ByteLevel byteLevel_;
    std::unordered_map<std::string, int32_t> idOfToken_; // byte-level form
    std::vector<std::string> bytesOfId_;
    std::vector<bool> hasId_;
    std::array<int32_t, 256> idOfByte_{};
    std::unordered_map<uint64_t, Merge> merges_;
    bool ignoreMerges_ = false;
};

} // namespace llm
