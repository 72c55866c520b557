#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// A proofread text: the text as passed in, the accepted correction and a
// short explanation of the changes in the user's native language.
struct ProofreadingResult {
    QString original;
    QString corrected;
    QString explanation;

    // The model's correction, checked mechanically against the original:
    // a JSON {"text": …} wrapper is unwrapped (unless the original itself
    // starts with "{"); fenced blocks, lists, empty answers and any change
    // of the numbers are rejected with VelmoraError::proofreadingUnavailable.
    static QString validate(const QString &original, const QString &corrected);

    // Every run of number characters with its inner separators (. , : / -),
    // left to right.
    static QStringList numbers(const QString &text);

    QJsonObject toJson() const
    {
        return QJsonObject{{QStringLiteral("original"), original},
                           {QStringLiteral("corrected"), corrected},
                           {QStringLiteral("explanation"), explanation}};
    }

    friend bool operator==(const ProofreadingResult &, const ProofreadingResult &) = default;
};
