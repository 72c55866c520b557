#pragma once

#include <QMap>
#include <QString>

// Everything the user selected travels to the model as data: a compact JSON
// object in the user message, never spliced into instructions.
namespace PromptPayload {

// One-line JSON object: keys in ascending order, no insignificant white
// space, non-ASCII characters as they are, "/" written as "\/".
QString encode(const QMap<QString, QString> &fields);

} // namespace PromptPayload
