/*
 * Pins both ShortcutStyle cases in order: raw value, id, the three combination labels and the
 * combined label. It also checks the round trip through fromRawValue.
 */
#include "state/ShortcutStyle.h"

#include <gtest/gtest.h>

TEST(ShortcutStyle, LabelsAndRawValues)
{
    struct Row {
        const char *rawValue, *read, *write, *proofreading, *label;
    };
    // The combined label is the read label and the write label joined by two spaces, a slash and
    // two spaces.
    const Row rows[] = {
        {"option", "Alt+T", "Alt+Shift+T", "Alt+P", "Alt+T  /  Alt+Shift+T"},
        {"controlOption", "Ctrl+Alt+T", "Ctrl+Alt+Shift+T", "Ctrl+Alt+P", "Ctrl+Alt+T  /  Ctrl+Alt+Shift+T"},
    };
    const auto &all = ShortcutStyle::allCases();
    ASSERT_EQ(all.size(), std::size(rows));
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(rows[i].rawValue);
        EXPECT_EQ(all[i].rawValue(), QString::fromUtf8(rows[i].rawValue));
        EXPECT_EQ(all[i].id(), all[i].rawValue());
        EXPECT_EQ(all[i].readLabel(), QString::fromUtf8(rows[i].read));
        EXPECT_EQ(all[i].writeLabel(), QString::fromUtf8(rows[i].write));
        EXPECT_EQ(all[i].proofreadingLabel(), QString::fromUtf8(rows[i].proofreading));
        EXPECT_EQ(all[i].label(), QString::fromUtf8(rows[i].label));
        EXPECT_EQ(ShortcutStyle::fromRawValue(all[i].rawValue()), all[i]);
    }
    // Lookup is case-sensitive, so "ControlOption" with a capital C finds nothing.
    EXPECT_FALSE(ShortcutStyle::fromRawValue(QStringLiteral("ControlOption")).has_value());
}
