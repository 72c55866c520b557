#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>

#include <functional>
#include <stop_token>

// Strict reading of the model's three numbered example lines.
namespace ExampleSentences {

// Exactly three non-empty lines numbered "1. ", "2. ", "3. ", pairwise
// different after folding case and diacritics; returns the sentences without
// their numbers. Anything else throws VelmoraError::examplesUnavailable.
QStringList parse(const QString &output);

enum class Attempt { normal, strict };

// Asks `generateAttempt` for an output, first normally and, when that does
// not parse or `validate` refuses it, once more strictly. Errors of the
// generation itself end the request at once; two refused outputs throw
// VelmoraError::examplesUnavailable.
QCoro::Task<QStringList> generate(std::function<bool(const QStringList &)> validate,
                                  std::function<QCoro::Task<QString>(Attempt)> generateAttempt,
                                  std::stop_token stop);

} // namespace ExampleSentences
