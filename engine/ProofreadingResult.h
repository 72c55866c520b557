#pragma once

#include <QJsonObject>
#include <QString>

// A proofread text: the text as passed in, the accepted correction and a
// short explanation of the changes in the user's native language.
struct ProofreadingResult {
    QString original;
    QString corrected;
    QString explanation;

    QJsonObject toJson() const
    {
        return QJsonObject{{QStringLiteral("original"), original},
                           {QStringLiteral("corrected"), corrected},
                           {QStringLiteral("explanation"), explanation}};
    }

    friend bool operator==(const ProofreadingResult &, const ProofreadingResult &) = default;
};
