#pragma once

#include "state/AppLanguage.h"

#include <QHash>
#include <QString>

#include <optional>

// What makes two translations the same: the text exactly as passed, the
// target, the model revision (a result of one model is never returned for
// another) and the context, where an absent context differs from an empty one.
struct TranslationCacheKey {
    QString text;
    AppLanguage target;
    QString model;
    std::optional<QString> context;

    friend bool operator==(const TranslationCacheKey &, const TranslationCacheKey &) = default;
};

inline size_t qHash(const TranslationCacheKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, static_cast<int>(key.target.value()), key.model, key.context.has_value(),
                      key.context.value_or(QString()));
}
