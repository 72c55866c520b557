#include "VocabularyEntry.h"

#include <utf8proc.h>

#include <cstdlib>

namespace {

// Full Unicode case folding: unlike QString::toCaseFolded it also folds
// characters that fold to several, so "Straße" and "STRASSE" are one word.
QString caseFolded(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    utf8proc_uint8_t *folded = nullptr;
    const utf8proc_ssize_t length = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t *>(utf8.constData()),
                                                 utf8.size(), &folded, UTF8PROC_CASEFOLD);
    if (length < 0)
        return text.toCaseFolded();
    const QString result = QString::fromUtf8(reinterpret_cast<const char *>(folded), length);
    std::free(folded);
    return result;
}

// Case and diacritics folded away: case folding first (it may decompose, as
// for U+0130), then canonical decomposition without the combining marks, so
// "ё" and "е", "É" and "e" compare equal.
QString foldedForSearch(const QString &text)
{
    const QString decomposed = caseFolded(text).normalized(QString::NormalizationForm_D);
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
    return caseFolded(pieces.join(QLatin1Char(' ')));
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
