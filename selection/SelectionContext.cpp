#include "SelectionContext.h"

#include "selection/SelectionGuard.h"
#include "selection/UnicodeText.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace SelectionContext {

namespace {

// The position itself when it is a boundary, else the nearest boundary
// before it (or after it, with `forward`).
qsizetype boundaryAround(QTextBoundaryFinder &finder, qsizetype position, bool forward)
{
    finder.setPosition(position);
    if (finder.isAtBoundary())
        return position;
    const qsizetype found = forward ? finder.toNextBoundary() : finder.toPreviousBoundary();
    return found == -1 ? position : found;
}

bool isCharacterBoundary(const QString &text, qsizetype position)
{
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    characters.setPosition(position);
    return characters.isAtBoundary();
}

} // namespace

std::optional<QString> surrounding(const std::optional<QString> &value, const std::optional<TextRange> &range,
                                   const QString &copiedText)
{
    const std::optional<TextRange> confirmed = SelectionGuard::validatedRange(value, range, copiedText);
    if (!confirmed)
        return std::nullopt;

    // The window, widened to whole user-perceived characters.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, *value);
    const qsizetype windowStart =
        boundaryAround(characters, std::max<qsizetype>(0, confirmed->location - windowRadius), false);
    const qsizetype windowEnd =
        boundaryAround(characters, std::min<qsizetype>(value->size(), confirmed->end() + windowRadius), true);
    const QString window = value->mid(windowStart, windowEnd - windowStart);

    const qsizetype selectionStart = confirmed->location - windowStart;
    const qsizetype selectionEnd = selectionStart + confirmed->length;
    // A selection that starts or ends inside a user-perceived character
    // (before a combining mark, a skin tone, half a surrogate pair) has no
    // sentence of its own.
    if (!isCharacterBoundary(window, selectionStart) || !isCharacterBoundary(window, selectionEnd))
        return std::nullopt;

    QTextBoundaryFinder sentences(QTextBoundaryFinder::Sentence, window);
    const qsizetype sentenceStart = boundaryAround(sentences, selectionStart, false);
    const qsizetype sentenceEnd = boundaryAround(sentences, selectionEnd, true);
    const QString sentence = UnicodeText::trimmed(window.mid(sentenceStart, sentenceEnd - sentenceStart));

    if (UnicodeText::equivalent(sentence, UnicodeText::trimmed(copiedText)))
        return std::nullopt;
    if (UnicodeText::characterCount(sentence) > longestSentence)
        return std::nullopt;
    if (UnicodeText::equivalent(UnicodeText::trimmedOfPunctuation(sentence),
                                UnicodeText::trimmedOfPunctuation(copiedText)))
        return std::nullopt;
    return sentence;
}

} // namespace SelectionContext
