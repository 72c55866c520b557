#pragma once

#include <QString>

struct TranslationResult {
    // Trimmed, never empty.
    QString translation;
    // The source's language tag ("en", "ru", …) or "und".
    QString sourceLanguage;

    friend bool operator==(const TranslationResult &, const TranslationResult &) = default;
};
