#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

// Self-check output: reports are pretty-printed JSON with sorted keys,
// written without a trailing newline; errors are UTF-8 on standard error.
namespace JsonReport {

QByteArray serialize(const QJsonValue &report);
void writeToStandardOutput(const QByteArray &bytes);
void writeToStandardError(const QString &text);

} // namespace JsonReport
