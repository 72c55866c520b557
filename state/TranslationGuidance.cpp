/*
 * Picks the closing hint of a translation instruction: fixed idiom examples for English and
 * Russian targets, one general sentence otherwise.
 */
#include "TranslationGuidance.h"

QString translationGuidance(AppLanguage target)
{
    switch (target.value()) {
    case AppLanguage::english:
        return QString::fromUtf8("Examples: Дело в шляпе. → It's in the bag. "
                                 "Example: Я ещё не решил. → I haven't made up my mind yet.");
    case AppLanguage::russian:
        return QString::fromUtf8("Examples: break a leg! → Ни пуха ни пера! "
                                 "Example: it's a piece of cake → Это проще простого.");
    // Covers the other ten languages.
    default:
        return QStringLiteral("Use the natural idiomatic equivalent in the target language.");
    }
}
