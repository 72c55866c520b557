#pragma once

#include "engine/TranslationResult.h"
#include "state/AppLanguage.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <stop_token>

class LocalRuntime;

// A selection translated into the target language.
namespace Translation {

// "Translate to <language>. Output only the translation. <guidance>"
QString system(AppLanguage target);

// The token budget: twice the UTF-8 bytes (not characters: Cyrillic or CJK
// text needs more tokens per character), within 128…4096.
int budget(const QString &text);

// Translates without detection or caching; `sourceLanguage` is copied into
// the result. A single word with a context is first paraphrased in English
// as used in that context, and the paraphrase is translated. The answer is
// trimmed; an empty one is VelmoraError::invalidResponse.
QCoro::Task<TranslationResult> run(LocalRuntime &runtime, QString text, AppLanguage target, QString sourceLanguage,
                                   std::optional<QString> context, std::stop_token stop = {});

} // namespace Translation
