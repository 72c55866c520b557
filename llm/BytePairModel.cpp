/*
 * Holds a byte-level BPE vocabulary and ranked merges in two flat hash tables with linear probing,
 * and encodes pieces by applying merges lowest rank first. Loading runs fromSettings, optionally
 * reserve, addToken per entry, finishVocabulary, then addMerge in rank order; encodePiece and the
 * lookups only read. Each id's byte-level text and raw bytes live back to back in two strings,
 * reached through per-id spans whose zero length marks an unused id. Both tables stay under two
 * thirds full, so every probe meets an empty slot.
 */
#include "llm/BytePairModel.h"

#include "llm/Error.h"

#include <nlohmann/json.hpp>

#include <queue>

namespace llm {

// Throws for every setting this encoder does not implement, so an unsupported model fails at load
// rather than encoding differently.
BytePairModel BytePairModel::fromSettings(const nlohmann::json &model, const std::string &where)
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
    result.where_ = where;
    result.ignoreMerges_ = model.value("ignore_merges", false);
    return result;
}

namespace {

// A power of two, so `& mask` replaces modulo; for example 100 entries grow 16 up to 256, the
// first size with 2·size ≥ 300.
size_t tableSizeFor(size_t entries)
{
    // Linear probing stays short below two thirds full.
    size_t size = 16;
    while (size * 2 < entries * 3)
        size *= 2;
    return size;
}

size_t hashText(std::string_view text)
{
    return std::hash<std::string_view>{}(text);
}

size_t hashPair(uint64_t pair)
{
    // Multiplies by the 64-bit golden-ratio constant and shifts right so the well-mixed high bits
    // reach the low bits the mask keeps.
    return static_cast<size_t>((pair * 0x9E3779B97F4A7C15ull) >> 17);
}

} // namespace

void BytePairModel::reserve(size_t tokens, size_t merges)
{
    if (tokens > 0) {
        textOfId_.reserve(tokens);
        bytesOfId_.reserve(tokens);
        growTokenSlots(tokens);
    }
    if (merges > 0)
        growMergeSlots(merges);
}

// Never shrinks; on growth, every used id is reinserted in id order into a fresh table.
void BytePairModel::growTokenSlots(size_t wanted)
{
    const size_t size = tableSizeFor(wanted);
    if (size <= tokenSlots_.size())
        return;
    tokenSlots_.assign(size, -1);
    for (size_t id = 0; id < textOfId_.size(); ++id)
        if (textOfId_[id].length != 0)
            insertTokenSlot(static_cast<int32_t>(id));
}

void BytePairModel::insertTokenSlot(int32_t id)
{
    const std::string_view text = textOf(id);
    const size_t mask = tokenSlots_.size() - 1;
    // Ends because the table is kept below two thirds full, so an empty slot always exists.
    for (size_t slot = hashText(text) & mask;; slot = (slot + 1) & mask) {
        if (tokenSlots_[slot] < 0) {
            tokenSlots_[slot] = id;
            return;
        }
        if (textOf(tokenSlots_[slot]) == text)
            return; // the first id of a repeated entry stays
    }
}

void BytePairModel::growMergeSlots(size_t wanted)
{
    const size_t size = tableSizeFor(wanted);
    if (size <= mergeSlots_.size())
        return;
    // The old slots are moved aside and rehashed into the larger, empty table.
    std::vector<MergeSlot> old(size);
    old.swap(mergeSlots_);
    const size_t mask = mergeSlots_.size() - 1;
    for (const MergeSlot &entry : old) {
        if (entry.pair == emptyPair)
            continue;
        size_t slot = hashPair(entry.pair) & mask;
        while (mergeSlots_[slot].pair != emptyPair)
            slot = (slot + 1) & mask;
        mergeSlots_[slot] = entry;
    }
}

void BytePairModel::addToken(std::string_view token, int64_t id)
{
    if (id < 0 || id > INT32_MAX)
        throw Error(where_ + ".vocab[\"" + std::string(token) + "\"] is not a token id");
    if (token.empty())
        throw Error(where_ + ".vocab has an empty token");
    const auto bytes = byteLevel_.toBytes(token);
    if (!bytes)
        throw Error(where_ + ".vocab[\"" + std::string(token) + "\"] is not written in the byte-level alphabet");
    // Ids may come in any order; ids left in between keep length 0 and read as absent.
    if (static_cast<size_t>(id) >= textOfId_.size()) {
        textOfId_.resize(static_cast<size_t>(id) + 1);
        bytesOfId_.resize(static_cast<size_t>(id) + 1);
    }
    // Spans hold 32-bit offsets, so the joined texts must stay under 4 GiB.
    if (texts_.size() + token.size() > UINT32_MAX)
        throw Error(where_ + ".vocab is too large");
    textOfId_[id] = {static_cast<uint32_t>(texts_.size()), static_cast<uint32_t>(token.size())};
    texts_ += token;
    bytesOfId_[id] = {static_cast<uint32_t>(bytes_.size()), static_cast<uint32_t>(bytes->size())};
    bytes_ += *bytes;
    ++tokenCount_;
    // Grows before inserting, keeping load at two thirds or less: with 16 slots the 11th token (33
    // > 32) grows the table to 64.
    if (tokenCount_ * 3 > tokenSlots_.size() * 2)
        growTokenSlots(tokenCount_ * 2);
    insertTokenSlot(static_cast<int32_t>(id));
}

// Each of the 256 bytes must have its single-character token, since encodePiece starts every piece
// from these ids.
void BytePairModel::finishVocabulary()
{
    for (int byte = 0; byte < 256; ++byte) {
        const auto id = tokenId(byteLevel_.character(static_cast<unsigned char>(byte)));
        if (!id)
            throw Error(where_ + ".vocab lacks the token of byte " + std::to_string(byte));
        idOfByte_[byte] = *id;
    }
}

void BytePairModel::addMerge(std::string_view left, std::string_view right)
{
    // The rank is the count of merges accepted so far; a skipped duplicate does not use up a rank.
    const auto rank = static_cast<int32_t>(mergeCount_);
    // Reused across calls so building each merged text does not allocate.
    thread_local std::string merged;
    merged.assign(left).append(right);
    const auto leftId = tokenId(left), rightId = tokenId(right), mergedId = tokenId(merged);
    if (!leftId || !rightId || !mergedId)
        throw Error(where_ + ".merges[" + std::to_string(rank) + "] names a token that is not in the vocabulary");
    if ((mergeCount_ + 1) * 3 > mergeSlots_.size() * 2)
        growMergeSlots((mergeCount_ + 1) * 2);
    const uint64_t pair = pairKey(*leftId, *rightId);
    const size_t mask = mergeSlots_.size() - 1;
    size_t slot = hashPair(pair) & mask;
    while (mergeSlots_[slot].pair != emptyPair) {
        if (mergeSlots_[slot].pair == pair)
            return; // the first of repeated merges wins: its rank is lower
        slot = (slot + 1) & mask;
    }
    mergeSlots_[slot] = {pair, rank, *mergedId};
    ++mergeCount_;
}

// Probes from the hash until it finds the pair or meets an empty slot; an empty table (no merges)
// finds nothing.
const BytePairModel::MergeSlot *BytePairModel::findMerge(int32_t left, int32_t right) const
{
    if (mergeSlots_.empty())
        return nullptr;
    const uint64_t pair = pairKey(left, right);
    const size_t mask = mergeSlots_.size() - 1;
    for (size_t slot = hashPair(pair) & mask;; slot = (slot + 1) & mask) {
        if (mergeSlots_[slot].pair == pair)
            return &mergeSlots_[slot];
        if (mergeSlots_[slot].pair == emptyPair)
            return nullptr;
    }
}

std::string_view BytePairModel::textOf(int32_t id) const
{
    const Span span = textOfId_[id];
    return std::string_view(texts_).substr(span.offset, span.length);
}

std::optional<std::string_view> BytePairModel::tokenBytes(int32_t id) const
{
    // Rejects negative ids, ids past the table and gaps in the vocabulary.
    if (id < 0 || static_cast<size_t>(id) >= textOfId_.size() || textOfId_[id].length == 0)
        return std::nullopt;
    const Span span = bytesOfId_[id];
    return std::string_view(bytes_).substr(span.offset, span.length);
}

std::optional<int32_t> BytePairModel::tokenId(std::string_view token) const
{
    // Nothing to find before the first token is added.
    if (tokenSlots_.empty())
        return std::nullopt;
    const size_t mask = tokenSlots_.size() - 1;
    for (size_t slot = hashText(token) & mask;; slot = (slot + 1) & mask) {
        const int32_t id = tokenSlots_[slot];
        if (id < 0)
            return std::nullopt;
        if (textOf(id) == token)
            return id;
    }
}

// Expects finishVocabulary to have run. Example: bytes "abc" with merges (a,b) rank 0 and (ab,c)
// rank 1 first merge symbols 0 and 1 into "ab", which offers (ab,c), which then merges into "abc".
void BytePairModel::encodePiece(std::string_view bytes, std::vector<int32_t> &ids) const
{
    if (bytes.empty())
        return;
    // A single byte can take no merge, so its byte token is the answer.
    if (bytes.size() == 1) {
        ids.push_back(idOfByte_[static_cast<unsigned char>(bytes[0])]);
        return;
    }
    // With ignore_merges, a piece that is itself a vocabulary entry becomes one id; otherwise
    // merging runs as usual.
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
            // With std::greater the heap yields the lowest rank first, ties going to the leftmost
            // pair.
            return rank != other.rank ? rank > other.rank : left > other.left;
        }
    };
    std::priority_queue<Candidate, std::vector<Candidate>, std::greater<>> queue;
    const auto offer = [&](int32_t left) {
        const int32_t right = symbols[left].next;
        if (right < 0)
            return;
        if (const MergeSlot *merge = findMerge(symbols[left].id, symbols[right].id))
            queue.push({merge->rank, left, symbols[left].id, symbols[right].id});
    };
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
        offer(static_cast<int32_t>(i));

    while (!queue.empty()) {
        const Candidate candidate = queue.top();
        queue.pop();
        Symbol &left = symbols[candidate.left];
        // Stale when the left symbol was merged away, has since changed id, or has lost its right
        // neighbour.
        if (!left.alive || left.id != candidate.leftId || left.next < 0)
            continue;
        Symbol &right = symbols[left.next];
        if (right.id != candidate.rightId)
            continue;
        // Cannot be null: the ids equal those the candidate was found with.
        left.id = findMerge(left.id, right.id)->result;
        right.alive = false;
        left.next = right.next;
        if (right.next >= 0)
            symbols[right.next].previous = candidate.left;
        // The merged symbol has new neighbours on both sides, so the pairs it now forms are
        // offered afresh.
        if (left.previous >= 0)
            offer(left.previous);
        offer(candidate.left);
    }
    // Symbol 0 is always alive, since a merge only retires the right symbol, so the list is walked
    // from it.
    for (int32_t at = 0; at >= 0; at = symbols[at].next)
        ids.push_back(symbols[at].id);
}

} // namespace llm
