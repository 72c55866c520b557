/*
 * Tests how offsets from a toolkit's accessible text are matched to a unit and converted to and
 * from UTF-16. The unit is detected by comparing the character count the toolkit reports with the
 * text itself. Conversions then clamp any offset that falls outside the text.
 */
#include "platform/linux/atspi/ToolkitTextOffsets.h"

#include <gtest/gtest.h>

namespace {

// "a😀b" is 3 code points and 4 UTF-16 units.
const QString emojiText = QStringLiteral("a\U0001F600b");

TEST(ToolkitTextOffsets, DetectsTheUnitFromTheReportedCount)
{
    struct Case {
        const char *name;
        QString text;
        qint64 count;
        ToolkitTextUnit expected;
    };
    // A count that matches neither measure, as with an empty text and a count of 5, falls back to
    // UTF-16, the same answer as when both measures agree.
    const Case cases[] = {
        {"GTK counts code points", emojiText, 3, ToolkitTextUnit::codePoint},
        {"Qt counts UTF-16 units", emojiText, 4, ToolkitTextUnit::utf16},
        {"both agree without astral characters", QStringLiteral("мир"), 3, ToolkitTextUnit::utf16},
        {"a count matching neither (Qt password field)", QString(), 5, ToolkitTextUnit::utf16},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ToolkitTextOffsets::detectUnit(c.text, c.count), c.expected) << c.name;
}

TEST(ToolkitTextOffsets, ConvertsCodePointOffsetsAroundSurrogatePairs)
{
    struct Case {
        qint64 codePoints;
        qint64 utf16;
    };
    // The emoji spans UTF-16 units 1 and 2, so code-point offset 2, just after it, maps to unit 3,
    // and the end, 3, maps to 4.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 3}, {3, 4}};
    for (const Case &c : cases) {
        EXPECT_EQ(ToolkitTextOffsets::toUtf16(emojiText, c.codePoints, ToolkitTextUnit::codePoint), c.utf16)
            << c.codePoints;
        EXPECT_EQ(ToolkitTextOffsets::fromUtf16(emojiText, c.utf16, ToolkitTextUnit::codePoint), c.codePoints)
            << c.utf16;
    }
}

TEST(ToolkitTextOffsets, ClampsOffsetsOutsideTheText)
{
    for (ToolkitTextUnit unit : {ToolkitTextUnit::utf16, ToolkitTextUnit::codePoint}) {
        EXPECT_EQ(ToolkitTextOffsets::toUtf16(emojiText, 99, unit), 4);
        EXPECT_EQ(ToolkitTextOffsets::toUtf16(emojiText, -3, unit), 0);
        // 99 clamps to the end of the text, which is 4 UTF-16 units or 3 code points.
        EXPECT_EQ(ToolkitTextOffsets::fromUtf16(emojiText, 99, unit), unit == ToolkitTextUnit::utf16 ? 4 : 3);
    }
    // Inside the pair: past the whole character.
    EXPECT_EQ(ToolkitTextOffsets::fromUtf16(emojiText, 2, ToolkitTextUnit::codePoint), 2);
}

} // namespace
