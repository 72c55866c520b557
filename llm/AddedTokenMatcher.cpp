/*
 * Splits text into runs of plain text and added-token matches, before any other tokenizing. The
 * constructor drops empty tokens, sorts the rest longest first and files each index under its
 * first byte. split then walks the text byte by byte, skipping bytes no token starts with, and
 * asks findAt for the first token in that bucket that matches, applying the single-word,
 * left-strip and right-strip flags. Segments are views into the input, so the text must outlive
 * them.
 */
#include "llm/AddedTokenMatcher.h"

#include "llm/Utf8.h"

#include <utf8proc.h>

#include <algorithm>

namespace llm {

namespace {

// utf8proc_iterate leaves codePoint at -1 when no valid character starts at `at`.
utf8proc_int32_t decodeAt(std::string_view text, size_t at)
{
    utf8proc_int32_t codePoint = -1;
    utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t *>(text.data() + at),
                     static_cast<utf8proc_ssize_t>(text.size() - at), &codePoint);
    return codePoint;
}

// Start of the character that ends just before `at`.
size_t previousCharacter(std::string_view text, size_t at)
{
    // Steps back over continuation bytes (10xxxxxx) to the lead byte; needs at > 0 and stops at 0
    // even on malformed input.
    do
        --at;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80);
    return at;
}

bool isWhitespace(utf8proc_int32_t c)
{
    // ASCII tab through carriage return, space and NEL, then the Unicode space, line and paragraph
    // separators.
    if (c == ' ' || (c >= '\t' && c <= '\r') || c == 0x85)
        return true;
    const auto category = utf8proc_category(c);
    return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL || category == UTF8PROC_CATEGORY_ZP;
}

// Underscore, letters and numbers count as word characters, as in a regex word class.
bool isWordCharacter(utf8proc_int32_t c)
{
    if (c == '_')
        return true;
    switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_LU: case UTF8PROC_CATEGORY_LL: case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM: case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND: case UTF8PROC_CATEGORY_NL: case UTF8PROC_CATEGORY_NO:
        return true;
    default:
        return false;
    }
}

} // namespace

AddedTokenMatcher::AddedTokenMatcher(std::vector<AddedToken> tokens) : tokens_(std::move(tokens))
{
    // An empty token has no first byte to index under and would match everywhere.
    std::erase_if(tokens_, [](const AddedToken &token) { return token.content.empty(); });
    // Longest first within each first-byte bucket makes the first hit in findAt the longest; the
    // stable sort keeps file order among tokens of equal length.
    std::stable_sort(tokens_.begin(), tokens_.end(),
                     [](const AddedToken &a, const AddedToken &b) { return a.content.size() > b.content.size(); });
    for (size_t i = 0; i < tokens_.size(); ++i)
        byFirstByte_[static_cast<unsigned char>(tokens_[i].content[0])].push_back(i);
}

// Needs at < text.size(). Tries candidates longest first and answers for the first whose text is
// present.
std::optional<AddedTokenMatcher::Match> AddedTokenMatcher::findAt(std::string_view text, size_t at) const
{
    for (const size_t index : byFirstByte_[static_cast<unsigned char>(text[at])]) {
        const AddedToken &token = tokens_[index];
        if (text.compare(at, token.content.size(), token.content) != 0)
            continue;
        size_t begin = at, end = at + token.content.size();
        if (token.singleWord) {
            // Example: single-word token "ab" in "xab" has a word character before it, so it is
            // refused.
            const bool wordBefore = at > 0 && isWordCharacter(decodeAt(text, previousCharacter(text, at)));
            const bool wordAfter = end < text.size() && isWordCharacter(decodeAt(text, end));
            // Rejected as a whole: a shorter token at the same place does not
            // stand in for it.
            if (wordBefore || wordAfter)
                return Match{begin, end, std::nullopt};
        }
        // May walk back into whitespace that split already emitted; split caps begin at
        // plainBegin.
        if (token.leftStrip)
            while (begin > 0 && isWhitespace(decodeAt(text, previousCharacter(text, begin))))
                begin = previousCharacter(text, begin);
        if (token.rightStrip)
            while (end < text.size() && isWhitespace(decodeAt(text, end)))
                end += utf8::sequenceAt(text.substr(end)).length;
        return Match{begin, end, token.id};
    }
    return std::nullopt;
}

std::vector<AddedTokenMatcher::Segment> AddedTokenMatcher::split(std::string_view text) const
{
    std::vector<Segment> segments;
    size_t plainBegin = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        if (byFirstByte_[static_cast<unsigned char>(text[at])].empty())
            continue;
        const auto match = findAt(text, at);
        if (!match)
            continue;
        // A refused match skips its whole text, so no token starting inside it can match.
        if (!match->id) {
            // The loop's ++at then lands exactly on match->end.
            at = match->end - 1;
            continue;
        }
        // A left-stripping token never reaches back into an earlier token.
        const size_t begin = std::max(match->begin, plainBegin);
        if (begin > plainBegin)
            segments.push_back({text.substr(plainBegin, begin - plainBegin), std::nullopt});
        segments.push_back({text.substr(begin, match->end - begin), match->id});
        plainBegin = match->end;
        at = match->end - 1;
    }
    if (plainBegin < text.size())
        segments.push_back({text.substr(plainBegin), std::nullopt});
    return segments;
}

} // namespace llm
