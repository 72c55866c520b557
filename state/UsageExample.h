#pragma once

#include <QJsonObject>
#include <QString>

// One example sentence in the expression's own language with its translation
// into the user's native language. Identified by the sentence. Shared by the
// engine that makes it, the popup that shows it and the vocabulary that keeps
// it, so it lives below all three.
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
