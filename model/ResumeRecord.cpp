#include "ResumeRecord.h"

#include <QJsonDocument>
#include <QJsonObject>

QByteArray ResumeRecord::toJson() const
{
    const QJsonObject object{
        {QStringLiteral("address"), address},
        {QStringLiteral("validator"), validator},
        {QStringLiteral("bytesReceived"), double(bytesReceived)},
        {QStringLiteral("bytesFile"), bytesFile},
    };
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
    const QJsonValue bytesReceived = object.value(QLatin1String("bytesReceived"));
    const QJsonValue bytesFile = object.value(QLatin1String("bytesFile"));
    if (!address.isString() || !validator.isString() || !bytesReceived.isDouble() || !bytesFile.isString())
        return std::nullopt;
    const double count = bytesReceived.toDouble();
    if (count < 0 || count > 9007199254740992.0 || validator.toString().isEmpty())
        return std::nullopt;
    return ResumeRecord{address.toString(), validator.toString(), static_cast<qint64>(count), bytesFile.toString()};
}
