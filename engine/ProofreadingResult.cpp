/*
 * Checks a model's proofreading answer before it is accepted as a correction. validate trims the
 * answer and unwraps a {"text": …} object. It then rejects code fences, arrays and empty text, and
 * requires the same numbers as the original, found by numbers(). Every rejection throws
 * proofreadingUnavailable.
 */
#include "ProofreadingResult.h"

#include "state/VelmoraError.h"

#include <QJsonDocument>
#include <QRegularExpression>

namespace {

// The model sometimes answers {"text": "…"}; only that exact shape counts.
QString unwrappedText(const QString &candidate)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(candidate.toUtf8(), &error);
    // Text that is not a JSON object is rejected outright, not treated as plain text.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw VelmoraError::proofreadingUnavailable();
    const QJsonObject object = document.object();
    for (const QJsonValue &value : object) {
        if (!value.isString())
            throw VelmoraError::proofreadingUnavailable();
    }
    // Extra keys, or a single key other than "text", are rejected too.
    if (object.size() != 1 || !object.contains(QStringLiteral("text")))
        throw VelmoraError::proofreadingUnavailable();
    return object.value(QStringLiteral("text")).toString().trimmed();
}

} // namespace

QString ProofreadingResult::validate(const QString &original, const QString &corrected)
{
    QString candidate = corrected.trimmed();
    // Unwrapping only happens when the user's own text did not start with "{", so a correction of
    // JSON-like input is kept as it is.
    if (candidate.startsWith(QLatin1Char('{')) && !original.trimmed().startsWith(QLatin1Char('{')))
        candidate = unwrappedText(candidate);
    // These checks run after unwrapping, so they also apply to the text taken from the object.
    if (candidate.startsWith(QStringLiteral("```")) || candidate.startsWith(QLatin1Char('[')))
        throw VelmoraError::proofreadingUnavailable();
    if (candidate.isEmpty())
        throw VelmoraError::proofreadingUnavailable();
    // The lists are compared in order, so a reordered, dropped or changed number rejects the
    // answer.
    if (numbers(original) != numbers(candidate))
        throw VelmoraError::proofreadingUnavailable();
    return candidate;
}

QStringList ProofreadingResult::numbers(const QString &text)
{
    // Digit runs joined by . , : / or -, e.g. "at 12.5 on 3/4-2024" gives "12.5" and "3/4-2024".
    static const QRegularExpression pattern(QStringLiteral("\\p{N}+(?:[.,:/-]\\p{N}+)*"));
    QStringList found;
    auto matches = pattern.globalMatch(text);
    while (matches.hasNext())
        found.append(matches.next().captured());
    return found;
}
