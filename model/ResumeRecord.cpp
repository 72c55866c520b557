/*
 * Converts a ResumeRecord to compact JSON and back. Reading never throws: any missing, mistyped or
 * contradictory field gives no record, so the caller starts the transfer over.
 */
#include "ResumeRecord.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// JSON numbers are doubles: byte counts above 2^53 cannot be exact.
std::optional<qint64> byteCount(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double count = value.toDouble();
    // The negated form also rejects NaN, because every comparison with NaN is false. For example
    // -1 fails the range and 1.5 fails the floor test.
    if (!(count >= 0 && count <= 9007199254740992.0) || std::floor(count) != count)
        return std::nullopt;
    return static_cast<qint64>(count);
}

} // namespace

QByteArray ResumeRecord::toJson() const
{
    QJsonObject object{
        {QStringLiteral("address"), address},
        {QStringLiteral("validator"), validator},
        {QStringLiteral("bytesReceived"), double(bytesReceived)},
        {QStringLiteral("bytesFile"), bytesFile},
    };
    // The key is omitted when the total is unknown; fromJson reads a missing key as no total.
    if (totalSize)
        object.insert(QStringLiteral("totalSize"), double(*totalSize));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<ResumeRecord> ResumeRecord::fromJson(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue address = object.value(QLatin1String("address"));
    const QJsonValue validator = object.value(QLatin1String("validator"));
    const std::optional<qint64> bytesReceived = byteCount(object.value(QLatin1String("bytesReceived")));
    const QJsonValue bytesFile = object.value(QLatin1String("bytesFile"));
    // An empty validator is refused because a ranged request needs one to send as If-Range.
    if (!address.isString() || !validator.isString() || !bytesReceived || !bytesFile.isString()
        || validator.toString().isEmpty())
        return std::nullopt;
    // Records of earlier versions name no total.
    std::optional<qint64> totalSize;
    const QJsonValue total = object.value(QLatin1String("totalSize"));
    // A total that is present but null or malformed rejects the whole record, not just the total.
    // So does one below the bytes received, such as 50 against 100 received.
    if (!total.isUndefined()) {
        totalSize = byteCount(total);
        if (!totalSize || *totalSize < *bytesReceived)
            return std::nullopt;
    }
    return ResumeRecord{address.toString(), validator.toString(), *bytesReceived, bytesFile.toString(), totalSize};
}
