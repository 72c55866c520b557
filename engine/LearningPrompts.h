#pragma once

#include <QString>

// The English system prompts of the usage examples, meaning and proofreading
// requests. The user's text never goes into these; it is sent as data in the
// user message.
namespace LearningPrompts {

// Asks whether the selection names a grammar construction ("GRAMMAR: form")
// or is ordinary speech ("EXPRESSION").
QString classification();
// Three numbered examples in `languageName` (an English language name).
QString examples(const QString &languageName);
// Appended to the examples prompt when the classification named a form.
QString requiredConstruction(const QString &form);
// Appended on the second, strict attempt.
QString strictFormat();

QString meaning();
// Translates an English explanation into `languageName`.
QString localization(const QString &languageName);
QString proofreading();
QString corrections();

} // namespace LearningPrompts
