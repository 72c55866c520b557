#pragma once

#include "state/AppLanguage.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <stop_token>

class LocalRuntime;

// What the expression means (in its context, when given), in the user's
// native language: English from the model first, then localised.
namespace Meaning {

// The identity of a request: the cache key, never sent to the model.
QString cacheKey(const QString &text, const std::optional<QString> &context, AppLanguage native);

QString system();
constexpr int budget = 180;

// An empty explanation is VelmoraError::meaningUnavailable.
QCoro::Task<QString> run(LocalRuntime &runtime, QString text, std::optional<QString> context, AppLanguage native,
                         std::stop_token stop = {});

} // namespace Meaning
