#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

// A minimal byte-level BPE tokenizer.json: one token per byte with the byte's
// value as its id, no merges, the classic split, NFC. Tests add what they need.
nlohmann::json byteTokenizerJson();

// Adds the merge of two tokens written as raw bytes (e.g. "a", "-") and the
// merged token with the next free id; returns that id.
int addMerge(nlohmann::json &tokenizer, std::string_view left, std::string_view right);

// The byte-level form of raw bytes ("a b" → "aĠb").
std::string byteLevelForm(std::string_view bytes);
