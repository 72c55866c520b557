#pragma once

#include <QString>

// The text conventions of selections and fields: texts are compared by
// canonical equivalence, lengths count user-perceived characters.
namespace UnicodeText {

// Canonically equivalent: equal after canonical decomposition.
bool equivalent(const QString &a, const QString &b);
// The number of user-perceived characters (extended grapheme clusters).
qsizetype characterCount(const QString &text);
// Without white space and line breaks at either end.
QString trimmed(const QString &text);
// Without punctuation at either end.
QString trimmedOfPunctuation(const QString &text);

} // namespace UnicodeText
