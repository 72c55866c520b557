#pragma once

#include "engine/ProofreadingResult.h"
#include "state/AppLanguage.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <stop_token>

class LocalRuntime;

// English text corrected by the model, the correction checked mechanically
// and its changes explained in the user's native language.
namespace Proofreading {

// The identity of a request: the cache key, never sent to the model.
QString cacheKey(const QString &text, AppLanguage native);

QString system();
// Asks for an English explanation of the changes.
QString correctionsSystem();
constexpr int explanationBudget = 180;

// The model's correction, checked mechanically against the original: a JSON
// {"text": …} wrapper is unwrapped (unless the original itself starts with
// "{"); fenced blocks, lists, empty answers and any change of the numbers
// are rejected with VelmoraError::proofreadingUnavailable.
QString validate(const QString &original, const QString &corrected);

// Every run of number characters with its inner separators (. , : / -),
// left to right.
QStringList numbers(const QString &text);

QCoro::Task<ProofreadingResult> run(LocalRuntime &runtime, QString text, AppLanguage native, std::stop_token stop = {});

} // namespace Proofreading
