#pragma once

#include <QJsonObject>
#include <QString>

// One example sentence in the expression's own language with its translation
// into the user's native language. Identified by the sentence.
struct UsageExample {
    QString sentence;
    QString translation;

    const QString &id() const { return sentence; }

    QJsonObject toJson() const
    {
        return QJsonObject{{QStringLiteral("sentence"), sentence}, {QStringLiteral("translation"), translation}};
    }

    friend bool operator==(const UsageExample &, const UsageExample &) = default;
};
