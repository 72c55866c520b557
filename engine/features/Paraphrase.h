#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <stop_token>

class LocalRuntime;

// An English substitute for one selected word as used in its sentence, so
// that the translation of a word follows its sense in context.
namespace Paraphrase {

QString system();
constexpr int budget = 100;

// True when the text is exactly one word: one non-empty piece between
// white-space characters.
bool isSingleWord(const QString &text);

// The model's answer exactly as produced.
QCoro::Task<QString> run(LocalRuntime &runtime, QString word, QString context, std::stop_token stop);

} // namespace Paraphrase
