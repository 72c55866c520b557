#pragma once

#include "state/AppLanguage.h"

#include <QMap>
#include <QString>

#include <optional>

// The texts the program hands to the model. Everything the user selected
// travels as data: a compact JSON object, never spliced into instructions.
namespace TranslationPrompt {

// One-line JSON object: keys in ascending order, no insignificant white
// space, non-ASCII characters as they are, "/" written as "\/".
QString encode(const QMap<QString, QString> &fields);

// "Translate to <language>. Output only the translation. <guidance>"
QString translationSystem(AppLanguage target);

// Asks for an English substitute of one word as used in its sentence.
QString paraphraseSystem();

// The identity of a usage-examples request: the cache key, never sent to
// the model. An absent context counts as empty.
QString examples(const QString &text, const QString &language, AppLanguage native,
                 const std::optional<QString> &context);

} // namespace TranslationPrompt
