#pragma once

#include "platform/TextRange.h"

#include <QString>

#include <optional>

// The sentence around a selection, kept with a saved expression and given to
// the model as context.
namespace SelectionContext {

// UTF-16 units looked at on each side of the selection.
inline constexpr qsizetype windowRadius = 260;
// Longer sentences are no useful context.
inline constexpr qsizetype longestSentence = 1200;

// The sentence (or sentences) covering the confirmed selection, trimmed; none
// when the range is not confirmed, the sentence is too long, or it says no
// more than the selection (equal up to surrounding white space or punctuation).
std::optional<QString> surrounding(const std::optional<QString> &value, const std::optional<TextRange> &range,
                                   const QString &copiedText);

} // namespace SelectionContext
