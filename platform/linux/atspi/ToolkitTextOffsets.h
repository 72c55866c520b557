#pragma once

#include <QList>
#include <QString>

// Toolkits count text offsets differently over AT-SPI: GTK in Unicode code
// points, Qt in UTF-16 units. Velmora works in UTF-16 throughout.
enum class ToolkitTextUnit { utf16, codePoint };

namespace ToolkitTextOffsets {

// Which unit the toolkit used, judged from the text and the character count
// it reported for it; UTF-16 when the two agree or nothing tells.
ToolkitTextUnit detectUnit(const QString &text, qint64 characterCount);
// Both clamp to the text; an offset inside a surrogate pair moves past it.
qint64 toUtf16(const QString &text, qint64 offset, ToolkitTextUnit unit);
qint64 fromUtf16(const QString &text, qint64 offset, ToolkitTextUnit unit);

// The length argument of an insertion through accessibility: Qt's bridge
// cuts or pads the text to that many UTF-16 units, the ATK bridges (GTK and
// the rest) read that many UTF-8 bytes.
qint64 insertionLength(const QString &text, const QString &toolkitName);

} // namespace ToolkitTextOffsets
