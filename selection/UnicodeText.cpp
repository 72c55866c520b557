/*
 * Text helpers built on Qt's Unicode support: canonical comparison, grapheme counting and
 * trimming. Each function is independent and keeps no state.
 */
#include "UnicodeText.h"

#include <QList>
#include <QTextBoundaryFinder>

namespace UnicodeText {

bool equivalent(const QString &a, const QString &b)
{
    // Plain equality is tried first, so identical strings skip both normalisations.
    return a == b || a.normalized(QString::NormalizationForm_D) == b.normalized(QString::NormalizationForm_D);
}

qsizetype characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // Each boundary after the start ends one cluster. For example, "e" followed by a combining
    // acute gives a single boundary at 2, so the count is 1.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString trimmed(const QString &text)
{
    return text.trimmed();
}

QString trimmedOfPunctuation(const QString &text)
{
    // Walk code points, so punctuation outside the basic plane counts too.
    const QList<uint> codePoints = text.toUcs4();
    qsizetype first = 0;
    qsizetype last = codePoints.size();
    while (first < last && QChar::isPunct(char32_t(codePoints[first])))
        ++first;
    while (last > first && QChar::isPunct(char32_t(codePoints[last - 1])))
        --last;
    // When every code point is punctuation, first meets last and the result is empty.
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(codePoints.constData()) + first, last - first);
}

} // namespace UnicodeText
