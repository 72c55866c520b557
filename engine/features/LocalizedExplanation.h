#pragma once

#include "state/AppLanguage.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <stop_token>

class LocalRuntime;

// An English explanation (of a meaning or of corrections) in the user's
// native language; English itself needs no model.
namespace LocalizedExplanation {

// Translates an English explanation into `languageName`.
QString system(const QString &languageName);
constexpr int budget = 300;

// The explanation in `language`, trimmed.
QCoro::Task<QString> run(LocalRuntime &runtime, QString english, AppLanguage language, std::stop_token stop);

} // namespace LocalizedExplanation
