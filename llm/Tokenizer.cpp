/*
 * Builds a byte-level BPE tokenizer from tokenizer.json and encodes and decodes with it.
 * fromPaddedJson parses the whole text once with simdjson: "model" goes straight into a
 * BytePairModel, and every other top-level field is turned into a nlohmann tree for the
 * normalizer, pre-tokenizer, decoder check and added tokens. Added tokens go to one of two
 * matchers, one run on the raw text and one run after normalization. encode splits on the raw
 * matcher, normalizes what is left, splits that on the normalized matcher, and runs the
 * pre-tokenizer and BPE on the remaining text. decode concatenates each id's added-token text or
 * model bytes.
 */
#include "llm/Tokenizer.h"

#include "llm/AddedTokenMatcher.h"
#include "llm/BytePairModel.h"
#include "llm/Error.h"
#include "llm/PreTokenizer.h"
#include "llm/TextNormalizer.h"
#include "llm/Utf8.h"

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <functional>
#include <unordered_map>

namespace llm {

// Kept behind a unique_ptr in Tokenizer, so moves are defaulted and the header needs none of these
// types.
struct Tokenizer::Parts {
    TextNormalizer normalizer;
    PreTokenizer preTokenizer;
    BytePairModel model;
    AddedTokenMatcher rawAddedTokens;        // matched before normalization
    AddedTokenMatcher normalizedAddedTokens; // matched after it
    std::unordered_map<int32_t, std::string> addedTokenText;
    std::unordered_map<std::string, int32_t> addedTokenId;
    // This is the larger of the model's idLimit and the largest added-token id plus one.
    size_t vocabularySize = 0;
};

namespace {

std::vector<AddedToken> readAddedTokens(const nlohmann::json &root, const std::string &where)
{
    std::vector<AddedToken> tokens;
    // An absent or null list means no added tokens.
    if (!root.contains("added_tokens") || root["added_tokens"].is_null())
        return tokens;
    const auto &list = root["added_tokens"];
    if (!list.is_array())
        throw Error(where + " is not an array");
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string entryWhere = where + "[" + std::to_string(i) + "]";
        const auto &entry = list[i];
        // The range is checked as int64 before get<int32_t>, so an out-of-range id is rejected
        // instead of wrapping.
        if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_number_integer() ||
            entry["id"].get<int64_t>() < 0 || entry["id"].get<int64_t>() > INT32_MAX)
            throw Error(entryWhere + ".id is missing or not a token id");
        if (!entry.contains("content") || !entry["content"].is_string())
            throw Error(entryWhere + ".content is missing or not a string");
        AddedToken token;
        token.id = entry["id"].get<int32_t>();
        token.content = entry["content"].get<std::string>();
        if (utf8::firstInvalidByte(token.content) != std::string::npos)
            throw Error(entryWhere + ".content is not valid UTF-8");
        token.special = entry.value("special", false);
        token.singleWord = entry.value("single_word", false);
        token.leftStrip = entry.value("lstrip", false);
        token.rightStrip = entry.value("rstrip", false);
        // By default only non-special tokens are matched after normalization. A special token is
        // matched in the raw text unless "normalized" says otherwise.
        token.normalized = entry.value("normalized", !token.special);
        tokens.push_back(std::move(token));
    }
    return tokens;
}

// tokenizer.json is 11 MB, mostly vocabulary and merges. simdjson checks and
// indexes it many times faster than building a nlohmann tree; the small
// remaining fields are handed to nlohmann as text.
nlohmann::json toNlohmann(simdjson::dom::element value)
{
    // The element is written back out as compact JSON text and parsed by nlohmann.
    return nlohmann::json::parse(simdjson::minify(value));
}

// `where` is a function so the error location string is only built when a merge fails, not once
// for each of the many merges.
std::pair<std::string_view, std::string_view> mergePair(simdjson::dom::element merge, const std::function<std::string()> &where)
{
    // Older files write a merge as "left right", newer ones as ["left", "right"].
    if (merge.is_string()) {
        const std::string_view text = merge.get_string().value_unsafe();
        const auto space = text.find(' ');
        // It must have exactly one space: "a b" passes, while "ab" and "a b c" fail.
        if (space == std::string_view::npos || text.find(' ', space + 1) != std::string_view::npos)
            throw Error(where() + " \"" + std::string(text) + "\" is not two tokens separated by one space");
        return {text.substr(0, space), text.substr(space + 1)};
    }
    if (merge.is_array()) {
        const simdjson::dom::array parts = merge.get_array().value_unsafe();
        if (parts.size() != 2 || !parts.at(0).is_string() || !parts.at(1).is_string())
            throw Error(where() + " is not a pair of strings");
        return {parts.at(0).get_string().value_unsafe(), parts.at(1).get_string().value_unsafe()};
    }
    throw Error(where() + " is neither a \"left right\" string nor a pair of strings");
}

BytePairModel readModel(simdjson::dom::object object, const std::string &where)
{
    // Only the small settings fields are converted to nlohmann. vocab and merges are read below
    // directly through simdjson.
    nlohmann::json settings = nlohmann::json::object();
    for (const auto field : object)
        if (field.key != "vocab" && field.key != "merges")
            settings[std::string(field.key)] = toNlohmann(field.value);
    BytePairModel model = BytePairModel::fromSettings(settings, where);

    const auto vocab = object["vocab"];
    if (vocab.error() || !vocab.is_object())
        throw Error(where + ".vocab is missing or not an object");
    const auto merges = object["merges"];
    if (merges.error() || !merges.is_array())
        throw Error(where + ".merges is missing or not an array");

    const simdjson::dom::object vocabObject = vocab.get_object().value_unsafe();
    const simdjson::dom::array mergeArray = merges.get_array().value_unsafe();
    model.reserve(vocabObject.size(), mergeArray.size());
    // The id tables are indexed by id: a few stray ids far past the entries
    // would make a small file demand gigabytes.
    const int64_t idBound = 2 * static_cast<int64_t>(vocabObject.size()) + 1024;
    for (const auto entry : vocabObject) {
        const auto id = entry.value.get_int64();
        if (id.error())
            throw Error(where + ".vocab[\"" + std::string(entry.key) + "\"] is not a token id");
        if (id.value_unsafe() >= idBound)
            throw Error(where + ".vocab[\"" + std::string(entry.key) + "\"] has id " + std::to_string(id.value_unsafe()) +
                        ", far beyond the vocabulary's " + std::to_string(vocabObject.size()) + " entries");
        model.addToken(entry.key, id.value_unsafe());
    }
    // The vocabulary is finished before any merge is added.
    model.finishVocabulary();

    // rank is the merge's position in the file and is used only for the error location.
    size_t rank = 0;
    for (const auto merge : mergeArray) {
        const auto [left, right] = mergePair(merge, [&] { return where + ".merges[" + std::to_string(rank) + "]"; });
        model.addMerge(left, right);
        ++rank;
    }
    return model;
}

void requireByteLevelDecoder(const nlohmann::json &root, const std::string &where)
{
    if (!root.contains("decoder") || root["decoder"].is_null())
        return; // decoding byte-level tokens has only one sensible form
    const auto &decoder = root["decoder"];
    const std::string type = decoder.is_object() && decoder.contains("type") && decoder["type"].is_string()
                                 ? decoder["type"].get<std::string>()
                                 : std::string();
    // A decoder that is not an object, or has no string type, gives an empty type and is rejected.
    if (type != "ByteLevel")
        throw Error(where + ".type \"" + type + "\" is not supported (only \"ByteLevel\" is)");
}

} // namespace

Tokenizer::Tokenizer(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
Tokenizer::~Tokenizer() = default;
Tokenizer::Tokenizer(Tokenizer &&) noexcept = default;
Tokenizer &Tokenizer::operator=(Tokenizer &&) noexcept = default;

Tokenizer Tokenizer::fromFile(const std::filesystem::path &tokenizerJson)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(tokenizerJson, error))
        throw Error(tokenizerJson.string() + ": no such file");
    // simdjson needs padding after the text; padded_string::load reads the file with that padding.
    auto content = simdjson::padded_string::load(tokenizerJson.string());
    if (content.error())
        throw Error(tokenizerJson.string() + ": cannot read the file");
    return fromPaddedJson(content.value_unsafe(), tokenizerJson.string());
}

Tokenizer Tokenizer::fromJsonText(std::string_view json, const std::string &source)
{
    // The text is copied into a padded buffer, because a string_view carries no padding.
    return fromPaddedJson(simdjson::padded_string(json), source);
}

Tokenizer Tokenizer::fromPaddedJson(const simdjson::padded_string &json, const std::string &source)
{
    const std::string where = source + ": ";
    nlohmann::json root = nlohmann::json::object(); // every field but "model"
    std::optional<BytePairModel> model;
    // The parser and its document live only in this block, so readModel finishes reading
    // simdjson's views before they go away. Parse errors from either library become an Error
    // naming the source.
    try {
        simdjson::dom::parser parser;
        const auto document = parser.parse(json);
        if (document.error())
            throw Error(source + ": not valid JSON: " + simdjson::error_message(document.error()));
        if (!document.is_object())
            throw Error(source + ": not a JSON object");
        const simdjson::dom::object rootObject = document.get_object().value_unsafe();
        for (const auto field : rootObject) {
            if (field.key == "model") {
                if (!field.value.is_object())
                    throw Error(where + "model is not an object");
                const simdjson::dom::object modelObject = field.value.get_object().value_unsafe();
                model = readModel(modelObject, where + "model");
            } else {
                root[std::string(field.key)] = toNlohmann(field.value);
            }
        }
    } catch (const simdjson::simdjson_error &error) {
        throw Error(source + ": not valid JSON: " + error.what());
    } catch (const nlohmann::json::exception &error) {
        throw Error(source + ": not valid JSON: " + error.what());
    }
    // nlohmann errors raised while reading the settings below are reported as unexpected content,
    // not as invalid JSON.
    try {
        auto normalizer = TextNormalizer::fromJson(root.value("normalizer", nlohmann::json()), where + "normalizer");
        auto preTokenizer = PreTokenizer::fromJson(root.value("pre_tokenizer", nlohmann::json()), where + "pre_tokenizer");
        if (!preTokenizer.hasByteLevel())
            throw Error(where + "pre_tokenizer has no ByteLevel step; only byte-level BPE is supported");
        requireByteLevelDecoder(root, where + "decoder");
        if (!model)
            throw Error(where + "model is missing");

        std::vector<AddedToken> raw, normalized;
        std::unordered_map<int32_t, std::string> addedTokenText;
        std::unordered_map<std::string, int32_t> addedTokenId;
        size_t vocabularySize = model->idLimit();
        // Both lookup maps use an entry's content from the file, before normalization, and a later
        // duplicate overwrites an earlier one. Only a token marked normalized, under a normalizer
        // that changes text, is normalized and matched after normalization. With an identity
        // normalizer every token is matched raw.
        for (auto &token : readAddedTokens(root, where + "added_tokens")) {
            addedTokenText[token.id] = token.content;
            addedTokenId[token.content] = token.id;
            vocabularySize = std::max(vocabularySize, static_cast<size_t>(token.id) + 1);
            if (token.normalized && !normalizer.isIdentity()) {
                token.content = normalizer.apply(token.content);
                normalized.push_back(std::move(token));
            } else {
                raw.push_back(std::move(token));
            }
        }
        return Tokenizer(std::make_unique<Parts>(Parts{std::move(normalizer), std::move(preTokenizer), std::move(*model),
                                                       AddedTokenMatcher(std::move(raw)),
                                                       AddedTokenMatcher(std::move(normalized)),
                                                       std::move(addedTokenText), std::move(addedTokenId),
                                                       vocabularySize}));
    } catch (const nlohmann::json::exception &error) {
        throw Error(source + ": unexpected content: " + error.what());
    }
}

std::vector<int32_t> Tokenizer::encode(std::string_view utf8) const
{
    // The byte offset of the first invalid byte is reported.
    if (const auto invalid = utf8::firstInvalidByte(utf8); invalid != std::string_view::npos)
        throw Error("cannot tokenize text that is not valid UTF-8 (byte " + std::to_string(invalid) + ")");
    std::vector<int32_t> ids;
    ids.reserve(utf8.size() / 3 + 8);
    // Raw added tokens are found in the original text. Only the text between them is normalized,
    // split again on the normalized added tokens, and BPE-encoded.
    for (const auto &segment : parts_->rawAddedTokens.split(utf8)) {
        if (segment.token) {
            ids.push_back(*segment.token);
            continue;
        }
        const std::string normalized = parts_->normalizer.apply(segment.text);
        for (const auto &inner : parts_->normalizedAddedTokens.split(normalized)) {
            if (inner.token)
                ids.push_back(*inner.token);
            else
                encodeNormalized(inner.text, ids);
        }
    }
    return ids;
}

void Tokenizer::encodeNormalized(std::string_view text, std::vector<int32_t> &ids) const
{
    // Each pre-tokenized piece is encoded on its own, so merges never cross a piece boundary.
    for (const auto &piece : parts_->preTokenizer.split(text))
        parts_->model.encodePiece(piece, ids);
}

std::string Tokenizer::decode(std::span<const int32_t> ids) const
{
    std::string text;
    for (const int32_t id : ids) {
        // Added-token text takes precedence over the model's bytes. An id known to neither
        // contributes nothing.
        if (const auto added = parts_->addedTokenText.find(id); added != parts_->addedTokenText.end())
            text += added->second;
        else if (const auto bytes = parts_->model.tokenBytes(id))
            text += *bytes;
    }
    return text;
}

std::optional<int32_t> Tokenizer::tokenId(std::string_view token) const
{
    // The view is copied into a std::string because the map is keyed by std::string. Added tokens
    // are looked up before the model's vocabulary.
    if (const auto added = parts_->addedTokenId.find(std::string(token)); added != parts_->addedTokenId.end())
        return added->second;
    return parts_->model.tokenId(token);
}

size_t Tokenizer::vocabularySize() const
{
    return parts_->vocabularySize;
}

} // namespace llm
