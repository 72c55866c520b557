/*
 * Splits model output on any newline and keeps the trimmed non-empty lines. It then requires
 * exactly three numbered, mutually distinct sentences. parse throws when the output fails this
 * check, while generate tries a normal and then a strict attempt before throwing. Cancellation is
 * checked both before and after each awaited attempt.
 */
#include "ExampleSentences.h"

#include "async/Cancellation.h"
#include "state/VelmoraError.h"

#include <QRegularExpression>
#include <QSet>

#include <optional>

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
    // NFD splits an accented letter into its base letter and combining marks, so "é" becomes "e"
    // once the marks are dropped.
    for (QChar c : text.normalized(QString::NormalizationForm_D)) {
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    }
    return out.toCaseFolded();
}

} // namespace

namespace {

std::optional<QStringList> sentencesOf(const QString &output)
{
    QStringList lines;
    for (const QString &piece : output.split(lineBreak())) {
        const QString line = piece.trimmed();
        if (!line.isEmpty())
            lines.append(line);
    }
    // Blank lines between items are tolerated because empty lines were dropped above, but four
    // non-empty lines fail even when the first three are valid.
    if (lines.size() != 3)
        return std::nullopt;

    QStringList sentences;
    QSet<QString> seen;
    for (int i = 0; i < lines.size(); ++i) {
        const QString prefix = QString::number(i + 1) + QStringLiteral(". ");
        if (!lines[i].startsWith(prefix))
            return std::nullopt;
        const QString sentence = lines[i].mid(prefix.size()).trimmed();
        // Duplicates are compared in folded form: "Café." and "cafe." count as the same sentence
        // and reject the whole output.
        if (sentence.isEmpty() || seen.contains(folded(sentence)))
            return std::nullopt;
        seen.insert(folded(sentence));
        sentences.append(sentence);
    }
    return sentences;
}

} // namespace

QStringList parse(const QString &output)
{
    std::optional<QStringList> sentences = sentencesOf(output);
    if (!sentences)
        throw VelmoraError::examplesUnavailable();
    return *sentences;
}

QCoro::Task<QStringList> generate(std::function<bool(const QStringList &)> validate,
                                  std::function<QCoro::Task<QString>(Attempt)> generateAttempt,
                                  std::stop_token stop)
{
    static constexpr Attempt attempts[] = {Attempt::normal, Attempt::strict};
    for (const Attempt attempt : attempts) {
        checkCancellation(stop);
        const QString output = co_await generateAttempt(attempt);
        // Checked again after the await because stop may have been requested while the attempt was
        // running.
        checkCancellation(stop);
        // A refused first output only triggers the strict attempt.
        const std::optional<QStringList> sentences = sentencesOf(output);
        if (sentences && validate(*sentences))
            co_return *sentences;
    }
    throw VelmoraError::examplesUnavailable();
}

} // namespace ExampleSentences
