#pragma once

#include "state/AppLanguage.h"
#include "state/UsageExample.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// One saved expression with its translation, languages, sentence,
// explanation and usage examples.
struct VocabularyEntry {
    // Identifies the same expression in the same sentence between the same
    // languages, whatever its spacing, letter case or Unicode composition.
    struct Key {
        QString source;
        QString sourceLanguage;
        AppLanguage targetLanguage;
        QString context;

        friend bool operator==(const Key &, const Key &) = default;
    };

    QUuid id;
    QString source;
    QString translation;
    QString sourceLanguage;
    AppLanguage targetLanguage = AppLanguage::russian;
    std::optional<QString> context;
    std::optional<QString> meaning;
    QList<UsageExample> examples;
    QDateTime createdAt;
    QDateTime updatedAt;

    Key key() const;

    // NFC, whitespace runs (Unicode white space) collapsed to single spaces
    // and trimmed, case folded.
    static QString normalized(const QString &text);

    // The window's search: the trimmed query occurs in the source,
    // translation, context or meaning, ignoring letter case and diacritics.
    // An empty query matches everything.
    bool matches(const QString &query) const;

    friend bool operator==(const VocabularyEntry &, const VocabularyEntry &) = default;
};

inline size_t qHash(const VocabularyEntry::Key &key, size_t seed = 0)
{
    return qHashMulti(seed, key.source, key.sourceLanguage, int(key.targetLanguage.value()), key.context);
}
