/*
 * Stateless checks on UTF-16 strings and TextRanges. validatedRange and replacing accept a range
 * only where its text is equivalent under UnicodeText to the expected text. matches compares the
 * captured state with the current one and skips any side that is unknown. editBetween finds the
 * differing middle of two strings, and isPasteCutShort recognises a paste the field truncated.
 */
#include "SelectionGuard.h"

#include "selection/UnicodeText.h"

#include <algorithm>

namespace SelectionGuard {

namespace {

bool liesInside(const QString &value, const TextRange &range)
{
    // Written as length <= size - location so the sum cannot overflow; with size 5 and location 3,
    // lengths 0 to 2 pass.
    return range.location >= 0 && range.length >= 0 && range.location <= value.size()
        && range.length <= value.size() - range.location;
}

} // namespace

bool isPasteCutShort(const QString &current, const QString &value, const TextRange &range, const QString &pasted)
{
    if (!liesInside(value, range))
        return false;
    const QStringView before = QStringView(value).left(range.location);
    const QStringView after = QStringView(value).mid(range.end());
    // The size check keeps the kept prefix and suffix from overlapping inside current.
    if (current.size() < before.size() + after.size() || !current.startsWith(before) || !current.endsWith(after))
        return false;
    const QStringView kept = QStringView(current).mid(before.size(), current.size() - before.size() - after.size());
    // With value "abXYef", range {2,2}, pasted "12345" and current "ab12ef", kept is "12", a
    // shorter prefix of pasted, so the result is true; an empty kept also counts.
    return kept.size() < pasted.size() && pasted.startsWith(kept);
}

FieldEdit editBetween(const QString &from, const QString &to)
{
    const qsizetype shorter = std::min(from.size(), to.size());
    qsizetype head = 0;
    while (head < shorter && from[head] == to[head])
        ++head;
    // When the strings differ only in a low surrogate, head would land inside the pair, so it
    // steps back to the high surrogate.
    if (head > 0 && from[head - 1].isHighSurrogate())
        --head;
    qsizetype tail = 0;
    // Bounding the tail by shorter - head keeps head and tail from overlapping: "aa" to "aaa"
    // gives head 2, tail 0, and the edit {2,0} inserts "a".
    while (tail < shorter - head && from[from.size() - 1 - tail] == to[to.size() - 1 - tail])
        ++tail;
    if (tail > 0 && from[from.size() - tail].isLowSurrogate())
        --tail;
    return FieldEdit{TextRange{head, from.size() - head - tail}, to.mid(head, to.size() - head - tail)};
}

std::optional<TextRange> validatedRange(const std::optional<QString> &value, const std::optional<TextRange> &range,
                                        const QString &copiedText)
{
    // An empty range is rejected here, though replacing accepts one.
    if (!value || !range || range->length <= 0 || !liesInside(*value, *range))
        return std::nullopt;
    if (!UnicodeText::equivalent(value->mid(range->location, range->length), copiedText))
        return std::nullopt;
    return range;
}

bool matches(const QString &original, const QString &current, const std::optional<TextRange> &originalRange,
             const std::optional<TextRange> &currentRange, const std::optional<QString> &originalValue,
             const std::optional<QString> &currentValue)
{
    if (!UnicodeText::equivalent(original, current))
        return false;
    // An unknown range or value on either side skips that comparison.
    if (originalRange && currentRange && *originalRange != *currentRange)
        return false;
    if (originalValue && currentValue && !UnicodeText::equivalent(*originalValue, *currentValue))
        return false;
    return true;
}

std::optional<QString> replacing(const std::optional<QString> &value, const std::optional<TextRange> &range,
                                 const QString &original, const QString &text)
{
    if (!value || !range || !liesInside(*value, *range))
        return std::nullopt;
    if (!UnicodeText::equivalent(value->mid(range->location, range->length), original))
        return std::nullopt;
    QString result = *value;
    result.replace(range->location, range->length, text);
    return result;
}

} // namespace SelectionGuard
