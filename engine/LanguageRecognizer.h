#pragma once

#include <QString>

// The dominant language of a text as a short tag ("en", "ru", "zh", …), or
// "und" when no language can be recognised (empty text, digits, symbols).
namespace LanguageRecognizer {

QString dominantLanguage(const QString &text);

} // namespace LanguageRecognizer
