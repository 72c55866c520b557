#pragma once

#include "platform/TextRange.h"

#include <QString>

#include <optional>

// Checks that a field still shows what was captured, and predicts the field
// value a paste must produce. Ranges are UTF-16 code units.
namespace SelectionGuard {

// The range, when it lies inside the value, is not empty, and the value's
// text there is the copied text.
std::optional<TextRange> validatedRange(const std::optional<QString> &value, const std::optional<TextRange> &range,
                                        const QString &copiedText);

// Same text; same range and same value unless either side is unknown.
bool matches(const QString &original, const QString &current, const std::optional<TextRange> &originalRange,
             const std::optional<TextRange> &currentRange, const std::optional<QString> &originalValue,
             const std::optional<QString> &currentValue);

// The value with `original` at `range` replaced by `text`; none when the
// range does not hold `original`.
std::optional<QString> replacing(const std::optional<QString> &value, const std::optional<TextRange> &range,
                                 const QString &original, const QString &text);

// Whether `current` is `value` with `range` replaced by a proper beginning of
// `pasted` (possibly nothing): a paste the field cut short, as fields with a
// length limit do.
bool isPasteCutShort(const QString &current, const QString &value, const TextRange &range, const QString &pasted);

// One edit of a field: `range` of its value is to hold `text`.
struct FieldEdit {
    TextRange range;
    QString text;
    friend bool operator==(const FieldEdit &, const FieldEdit &) = default;
};

// The smallest single edit that turns `from` into `to`: what lies between
// the text both begin with and the text both end with. It never splits a
// surrogate pair.
FieldEdit editBetween(const QString &from, const QString &to);

} // namespace SelectionGuard
