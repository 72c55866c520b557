#include "llm/BytePairModel.h"

#include "llm/Error.h"

#include <nlohmann/json.hpp>

#include <queue>

namespace llm {

namespace {

std::pair<std::string, std::string> mergePair(const nlohmann::json &merge, const std::string &where)
{
    // Older files write a merge as "left right", newer ones as ["left", "right"].
    if (merge.is_string()) {
        const auto &text = merge.get_ref<const std::string &>();
        const auto space = text.find(' ');
        if (space == std::string::npos || text.find(' ', space + 1) != std::string::npos)
            throw Error(where + " \"" + text + "\" is not two tokens separated by one space");
        return {text.substr(0, space), text.substr(space + 1)};
    }
    if (merge.is_array() && merge.size() == 2 && merge[0].is_string() && merge[1].is_string())
        return {merge[0].get<std::string>(), merge[1].get<std::string>()};
    throw Error(where + " is neither a \"left right\" string nor a pair of strings");
}

} // namespace

BytePairModel BytePairModel::fromJson(const nlohmann::json &model, const std::string &where)
{
    if (!model.is_object())
        throw Error(where + " is missing or not an object");
    const std::string type = model.contains("type") && model["type"].is_string() ? model["type"].get<std::string>() : "";
    if (type != "BPE")
        throw Error(where + ".type \"" + type + "\" is not supported (only \"BPE\" is)");
    for (const char *affix : {"continuing_subword_prefix", "end_of_word_suffix"}) {
        if (model.contains(affix) && model[affix].is_string() && !model[affix].get_ref<const std::string &>().empty())
            throw Error(where + "." + affix + " is not supported");
    }
    if (model.contains("dropout") && model["dropout"].is_number() && model["dropout"].get<double>() > 0)
        throw Error(where + ".dropout is not supported");
    if (model.value("byte_fallback", false))
        throw Error(where + ".byte_fallback is not supported");

    BytePairModel result;
    result.ignoreMerges_ = model.value("ignore_merges", false);

    if (!model.contains("vocab") || !model["vocab"].is_object())
        throw Error(where + ".vocab is missing or not an object");
    const auto &vocab = model["vocab"];
    result.idOfToken_.reserve(vocab.size());
    for (const auto &[token, idValue] : vocab.items()) {
        if (!idValue.is_number_integer() || idValue.get<int64_t>() < 0 || idValue.get<int64_t>() > INT32_MAX)
            throw Error(where + ".vocab[\"" + token + "\"] is not a token id");
        const auto id = idValue.get<int32_t>();
        auto bytes = result.byteLevel_.toBytes(token);
        if (!bytes)
            throw Error(where + ".vocab[\"" + token + "\"] is not written in the byte-level alphabet");
        if (static_cast<size_t>(id) >= result.bytesOfId_.size()) {
            result.bytesOfId_.resize(static_cast<size_t>(id) + 1);
            result.hasId_.resize(static_cast<size_t>(id) + 1);
        }
        result.bytesOfId_[id] = std::move(*bytes);
        result.hasId_[id] = true;
        result.idOfToken_.emplace(token, id);
    }
    for (int byte = 0; byte < 256; ++byte) {
        const auto id = result.tokenId(result.byteLevel_.character(static_cast<unsigned char>(byte)));
        if (!id)
            throw Error(where + ".vocab lacks the token of byte " + std::to_string(byte));
        result.idOfByte_[byte] = *id;
    }

    if (!model.contains("merges") || !model["merges"].is_array())
        throw Error(where + ".merges is missing or not an array");
    const auto &merges = model["merges"];
    result.merges_.reserve(merges.size());
    for (size_t rank = 0; rank < merges.size(); ++rank) {
        const std::string mergeWhere = where + ".merges[" + std::to_string(rank) + "]";
        const auto [left, right] = mergePair(merges[rank], mergeWhere);
        const auto leftId = result.tokenId(left), rightId = result.tokenId(right), mergedId = result.tokenId(left + right);
        if (!leftId || !rightId || !mergedId)
            throw Error(mergeWhere + " names a token that is not in the vocabulary");
        // The first of duplicate merges wins, as its rank is lower.
        result.merges_.emplace(pairKey(*leftId, *rightId), Merge{static_cast<int32_t>(rank), *mergedId});
    }
    return result;
}

const BytePairModel::Merge *BytePairModel::findMerge(int32_t left, int32_t right) const
{
    const auto found = merges_.find(pairKey(left, right));
    return found == merges_.end() ? nullptr : &found->second;
}

const std::string *BytePairModel::tokenBytes(int32_t id) const
{
    if (id < 0 || static_cast<size_t>(id) >= bytesOfId_.size() || !hasId_[id])
        return nullptr;
    return &bytesOfId_[id];
}

std::optional<int32_t> BytePairModel::tokenId(std::string_view token) const
{
    const auto found = idOfToken_.find(std::string(token));
    if (found == idOfToken_.end())
        return std::nullopt;
    return found->second;
}

void BytePairModel::encodePiece(std::string_view bytes, std::vector<int32_t> &ids) const
{
    if (bytes.empty())
        return;
    if (bytes.size() == 1) {
        ids.push_back(idOfByte_[static_cast<unsigned char>(bytes[0])]);
        return;
    }
    if (ignoreMerges_) {
        std::string token;
        for (const char byte : bytes)
            token += byteLevel_.character(static_cast<unsigned char>(byte));
        if (const auto id = tokenId(token)) {
            ids.push_back(*id);
            return;
        }
    }

    // Symbols form a doubly linked list; candidate merges wait in a heap
    // ordered by rank, then by position, and are dropped when stale.
    struct Symbol {
        int32_t id;
        int32_t previous;
        int32_t next;
        bool alive;
    };
    std::vector<Symbol> symbols(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        symbols[i] = {idOfByte_[static_cast<unsigned char>(bytes[i])], static_cast<int32_t>(i) - 1,
                      i + 1 < bytes.size() ? static_cast<int32_t>(i + 1) : -1, true};

    struct Candidate {
        int32_t rank;
        int32_t left;
        int32_t leftId;
        int32_t rightId;
        bool operator>(const Candidate &other) const
        {
            return rank != other.rank ? rank > other.rank : left > other.left;
        }
    };
    std::priority_queue<Candidate, std::vector<Candidate>, std::greater<>> queue;
    const auto offer = [&](int32_t left) {
        const int32_t right = symbols[left].next;
        if (right < 0)
            return;
        if (const Merge *merge = findMerge(symbols[left].id, symbols[right].id))
            queue.push({merge->rank, left, symbols[left].id, symbols[right].id});
    };
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
        offer(static_cast<int32_t>(i));

    while (!queue.empty()) {
        const Candidate candidate = queue.top();
        queue.pop();
        Symbol &left = symbols[candidate.left];
        if (!left.alive || left.id != candidate.leftId || left.next < 0)
            continue;
        Symbol &right = symbols[left.next];
        if (right.id != candidate.rightId)
            continue;
        left.id = findMerge(left.id, right.id)->result;
        right.alive = false;
        left.next = right.next;
        if (right.next >= 0)
            symbols[right.next].previous = candidate.left;
        if (left.previous >= 0)
            offer(left.previous);
        offer(candidate.left);
    }
    for (int32_t at = 0; at >= 0; at = symbols[at].next)
        ids.push_back(symbols[at].id);
}

} // namespace llm
