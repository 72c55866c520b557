#include "LanguageRecognizer.h"

#include <cld2/public/compact_lang_det.h>
#include <cld2/public/encodings.h>

namespace CLD2 {
// Declared in CLD2's internal lang_script.h, which does not compile on its own.
const char *LanguageCode(Language lang);
} // namespace CLD2

namespace LanguageRecognizer {

QString dominantLanguage(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    CLD2::Language top3[3];
    int percent3[3];
    double scores3[3];
    int textBytes = 0;
    bool reliable = false;
    int validPrefixBytes = 0;
    const CLD2::CLDHints hints = {nullptr, nullptr, CLD2::UNKNOWN_ENCODING, CLD2::UNKNOWN_LANGUAGE};
    const CLD2::Language language = CLD2::ExtDetectLanguageSummaryCheckUTF8(
        utf8.constData(), static_cast<int>(utf8.size()), true, &hints, 0, top3, percent3, scores3, nullptr,
        &textBytes, &reliable, &validPrefixBytes);
    // Without any letters CLD2 still answers with its default guess.
    if (textBytes == 0 || language == CLD2::UNKNOWN_LANGUAGE || language == CLD2::TG_UNKNOWN_LANGUAGE)
        return QStringLiteral("und");
    return QString::fromLatin1(CLD2::LanguageCode(language));
}

} // namespace LanguageRecognizer
