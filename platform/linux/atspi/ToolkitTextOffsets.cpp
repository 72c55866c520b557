/*
 * Converts text offsets between UTF-16 units and Unicode code points. Each conversion walks the
 * string and counts a surrogate pair as one code point.
 */
#include "platform/linux/atspi/ToolkitTextOffsets.h"

#include <algorithm>

namespace ToolkitTextOffsets {

ToolkitTextUnit detectUnit(const QString &text, qint64 characterCount)
{
    // The counts agree when the text holds no surrogate pairs; both units then give the same
    // offsets.
    if (characterCount == text.size())
        return ToolkitTextUnit::utf16;
    if (characterCount == text.toUcs4().size())
        return ToolkitTextUnit::codePoint;
    return ToolkitTextUnit::utf16;
}

qint64 toUtf16(const QString &text, qint64 offset, ToolkitTextUnit unit)
{
    if (unit == ToolkitTextUnit::utf16)
        return std::clamp<qint64>(offset, 0, text.size());
    qint64 position = 0;
    // For example, in "a😀b" a code point offset of 2 steps over "a" (1) and the pair (2) to reach
    // UTF-16 position 3.
    for (qint64 codePoints = 0; codePoints < offset && position < text.size(); ++codePoints)
        position += (text.at(position).isHighSurrogate() && position + 1 < text.size()) ? 2 : 1;
    return position;
}

qint64 fromUtf16(const QString &text, qint64 offset, ToolkitTextUnit unit)
{
    const qint64 end = std::clamp<qint64>(offset, 0, text.size());
    if (unit == ToolkitTextUnit::utf16)
        return end;
    qint64 codePoints = 0;
    // An offset that falls inside a pair counts the whole pair: offset 2 in "a😀b" gives 2.
    for (qint64 position = 0; position < end; ++codePoints)
        position += (text.at(position).isHighSurrogate() && position + 1 < text.size()) ? 2 : 1;
    return codePoints;
}

qint64 insertionLength(const QString &text, const QString &toolkitName)
{
    // The name is matched without regard to case.
    if (toolkitName.compare(QLatin1String("Qt"), Qt::CaseInsensitive) == 0)
        return text.size();
    return text.toUtf8().size();
}

} // namespace ToolkitTextOffsets
