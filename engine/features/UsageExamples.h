#pragma once

#include "state/AppLanguage.h"
#include "state/UsageExample.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

class LocalRuntime;

// Three example sentences in the expression's own language, checked
// strictly, each translated into the user's native language. A grammar
// topic's name gets examples of that construction.
namespace UsageExamples {

// The identity of a request: the cache key, never sent to the model. An
// absent context counts as empty.
QString cacheKey(const QString &text, const QString &language, AppLanguage native,
                 const std::optional<QString> &context);

// Asks whether the selection names a grammar construction ("GRAMMAR: form")
// or is ordinary speech ("EXPRESSION").
QString classificationSystem();
// Three numbered examples in `languageName` (an English language name).
QString system(const QString &languageName);
// Appended to the examples prompt when the classification named a form.
QString requiredConstruction(const QString &form);
// Appended on the second, strict attempt.
QString strictFormat();

// The English name of a language tag ("en" → "English"); the tag itself
// when it names no language.
QString englishLanguageName(const QString &tag);

// Exactly three non-empty lines numbered "1. ", "2. ", "3. ", pairwise
// different after folding case and diacritics; returns the sentences without
// their numbers. Anything else throws VelmoraError::examplesUnavailable.
QStringList parse(const QString &output);

enum class Attempt { normal, strict };

// Asks `generateAttempt` for an output, first normally and, when that does
// not parse or `validate` refuses it, once more strictly. Errors of the
// generation itself end the request at once; two refused outputs throw
// VelmoraError::examplesUnavailable.
QCoro::Task<QStringList> generateSentences(std::function<bool(const QStringList &)> validate,
                                           std::function<QCoro::Task<QString>(Attempt)> generateAttempt,
                                           std::stop_token stop);

QCoro::Task<std::vector<UsageExample>> run(LocalRuntime &runtime, QString text, AppLanguage native,
                                           QString sourceLanguage, std::optional<QString> context,
                                           std::stop_token stop = {});

} // namespace UsageExamples
