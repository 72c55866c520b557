#include "ExampleSentences.h"

#include "state/VelmoraError.h"

#include <QRegularExpression>
#include <QSet>

namespace ExampleSentences {

namespace {

// Every Unicode newline character: LF, VT, FF, CR, NEL, LINE and PARAGRAPH
// SEPARATOR.
const QRegularExpression &lineBreak()
{
    static const QRegularExpression pattern(QStringLiteral("[\\x{000A}-\\x{000D}\\x{0085}\\x{2028}\\x{2029}]"));
    return pattern;
}

// Case and diacritics folded: decompose, drop the combining marks, fold case.
QString folded(const QString &text)
{
    QString out;
    for (QChar c : text.normalized(QString::NormalizationForm_D)) {
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    }
    return out.toCaseFolded();
}

} // namespace

QStringList parse(const QString &output)
{
    QStringList lines;
    for (const QString &piece : output.split(lineBreak())) {
        const QString line = piece.trimmed();
        if (!line.isEmpty())
            lines.append(line);
    }
    if (lines.size() != 3)
        throw VelmoraError::examplesUnavailable();

    QStringList sentences;
    QSet<QString> seen;
    for (int i = 0; i < lines.size(); ++i) {
        const QString prefix = QString::number(i + 1) + QStringLiteral(". ");
        if (!lines[i].startsWith(prefix))
            throw VelmoraError::examplesUnavailable();
        const QString sentence = lines[i].mid(prefix.size()).trimmed();
        if (sentence.isEmpty())
            throw VelmoraError::examplesUnavailable();
        if (seen.contains(folded(sentence)))
            throw VelmoraError::examplesUnavailable();
        seen.insert(folded(sentence));
        sentences.append(sentence);
    }
    return sentences;
}

} // namespace ExampleSentences
