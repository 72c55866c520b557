/*
 * Output helpers for the self-checks: JSON is rendered indented with its trailing newlines
 * removed, and both writers flush at once so output lands immediately.
 */
#include "JsonReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace JsonReport {

QByteArray serialize(const QJsonValue &report)
{
    // QJsonObject keeps its keys sorted, so the document's order is the
    // sorted order.
    QJsonDocument document;
    if (report.isArray())
        document.setArray(report.toArray());
    else
        document.setObject(report.toObject());
    QByteArray bytes = document.toJson(QJsonDocument::Indented);
    // Removes every trailing newline, so the printed report ends without one.
    while (bytes.endsWith('\n'))
        bytes.chop(1);
    return bytes;
}

void writeToStandardOutput(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void writeToStandardError(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace JsonReport
