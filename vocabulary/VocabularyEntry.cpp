#include "VocabularyEntry.h"

namespace {

// Case and diacritics folded away: case folding first (it may decompose, as
// for U+0130), then canonical decomposition without the combining marks, so
// "ё" and "е", "É" and "e" compare equal.
QString foldedForSearch(const QString &text)
{
    const QString decomposed = text.toCaseFolded().normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (char32_t codePoint : decomposed.toUcs4()) {
        if (QChar::category(codePoint) != QChar::Mark_NonSpacing)
            folded.append(QString::fromUcs4(&codePoint, 1));
    }
    return folded;
}

} // namespace

VocabularyEntry::Key VocabularyEntry::key() const
{
    return Key{normalized(source), sourceLanguage.toLower(), targetLanguage, normalized(context.value_or(QString()))};
}

QString VocabularyEntry::normalized(const QString &text)
{
    const QString composed = text.normalized(QString::NormalizationForm_C);
    QStringList pieces;
    QString piece;
    for (QChar character : composed) {
        if (character.isSpace()) {
            if (!piece.isEmpty())
                pieces.append(std::exchange(piece, QString()));
        } else {
            piece.append(character);
        }
    }
    if (!piece.isEmpty())
        pieces.append(piece);
    return pieces.join(QLatin1Char(' ')).toCaseFolded();
}

bool VocabularyEntry::matches(const QString &query) const
{
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        return true;
    const QString needle = foldedForSearch(trimmed);
    for (const QString &field : {source, translation, context.value_or(QString()), meaning.value_or(QString())}) {
        if (foldedForSearch(field).contains(needle))
            return true;
    }
    return false;
}
