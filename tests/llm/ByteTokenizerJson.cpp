/*
 * Builds tokenizer.json documents for tests as nlohmann JSON, writing every token in
 * llm::ByteLevel's printable alphabet, the form the loader expects.
 */
#include "ByteTokenizerJson.h"

#include "llm/ByteLevel.h"

nlohmann::json byteTokenizerJson()
{
    nlohmann::json vocab = nlohmann::json::object();
    const llm::ByteLevel byteLevel;
    for (int byte = 0; byte < 256; ++byte)
        vocab[byteLevel.character(static_cast<unsigned char>(byte))] = byte;
    return {
        {"version", "1.0"},
        {"added_tokens", nlohmann::json::array()},
        {"normalizer", {{"type", "NFC"}}},
        {"pre_tokenizer", {{"type", "ByteLevel"}, {"add_prefix_space", false}, {"use_regex", true}}},
        {"decoder", {{"type", "ByteLevel"}}},
        {"model", {{"type", "BPE"}, {"vocab", vocab}, {"merges", nlohmann::json::array()}}},
    };
}

std::string byteLevelForm(std::string_view bytes)
{
    const llm::ByteLevel byteLevel;
    std::string form;
    for (const char byte : bytes)
        form += byteLevel.character(static_cast<unsigned char>(byte));
    return form;
}

int addMerge(nlohmann::json &tokenizer, std::string_view left, std::string_view right)
{
    auto &model = tokenizer["model"];
    const std::string merged = byteLevelForm(std::string(left) + std::string(right));
    // A merged token already present keeps its id, and only the merge rule is appended again. A
    // new token's id is the vocabulary's size, so after the 256 byte tokens the first merge gets
    // 256.
    if (!model["vocab"].contains(merged))
        model["vocab"][merged] = static_cast<int>(model["vocab"].size());
    // Merge rules are the two parts in byte-level form, separated by a single space.
    model["merges"].push_back(byteLevelForm(left) + " " + byteLevelForm(right));
    return model["vocab"][merged].get<int>();
}
