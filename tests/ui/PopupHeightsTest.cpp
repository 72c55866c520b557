/*
 * Checks the popup's height rules with a table measurer that returns fixed heights, then once with
 * real font measurement.
 */
#include "ui/PopupHeights.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Measures each text by looking it up; unknown texts measure 0.
PopupHeights::TextMeasurer table(std::map<QString, double> heights)
{
    // The map is copied into the measurer, which ignores the font and the width.
    return [heights](const QString &text, const QFont &, double) {
        const auto found = heights.find(text);
        return found == heights.end() ? 0.0 : found->second;
    };
}

TEST(PopupHeightsTest, ResultIsTheTextPlusThreeWithinBounds)
{
    // Measured heights are rounded up and 3 is added, kept within 23 to 160. So 21.4 gives 22 + 3
    // = 25, an empty text measuring 0 is raised to 23, and 400 is capped at 160.
    const auto measure = table({{"short", 21.4}, {"long", 400}, {"exact", 20}});
    EXPECT_EQ(PopupHeights::result(measure, "short"), 25);
    EXPECT_EQ(PopupHeights::result(measure, ""), 23);
    EXPECT_EQ(PopupHeights::result(measure, "exact"), 23);
    EXPECT_EQ(PopupHeights::result(measure, "long"), 160);
}

TEST(PopupHeightsTest, MeaningAddsRoomForTheContextOrTheHint)
{
    const auto measure = table({{"m", 60.2}, {"huge", 900}});
    // The rounded text height gets 55 or 35 more, depending on the flag. With no text the height
    // is 48, and a 900 text is capped at 170.
    EXPECT_EQ(PopupHeights::meaning(measure, QStringLiteral("m"), true), 61 + 55);
    EXPECT_EQ(PopupHeights::meaning(measure, QStringLiteral("m"), false), 61 + 35);
    EXPECT_EQ(PopupHeights::meaning(measure, std::nullopt, false), 48);
    EXPECT_EQ(PopupHeights::meaning(measure, QStringLiteral("huge"), true), 170);
}

TEST(PopupHeightsTest, ExamplesSumTheirSentencesAndTranslations)
{
    const auto measure = table({{"s", 16.1}, {"r", 14.5}, {"S", 300}});
    EXPECT_EQ(PopupHeights::examples(measure, {}), 105);
    EXPECT_EQ(PopupHeights::examples(measure, {{"s", "r"}}), 105);
    // Each pair adds its rounded heights plus 5 to a base of 56, with 105 as the floor and 296 as
    // the cap. So one pair gives 93, which is raised to 105.
    EXPECT_EQ(PopupHeights::examples(measure, {{"s", "r"}, {"s", "r"}, {"s", "r"}}), 56 + 3 * (17 + 15 + 5));
    EXPECT_EQ(PopupHeights::examples(measure, {{"S", "r"}}), 296);
}

TEST(PopupHeightsTest, RealMeasurementGrowsWithLinesAndKeepsToTheBox)
{
    const QFont font = PopupHeights::resultFont();
    const double one = PopupHeights::measureText(QStringLiteral("word"), font, PopupHeights::resultWidth);
    const double two = PopupHeights::measureText(QStringLiteral("word\nword"), font, PopupHeights::resultWidth);
    EXPECT_GT(one, 15);
    EXPECT_DOUBLE_EQ(two, 2 * one);
    EXPECT_EQ(PopupHeights::measureText(QString(), font, PopupHeights::resultWidth), 0);
    // Real measurement scales with the line count, gives 0 for empty text, and stops at 1000 for a
    // very long text.
    EXPECT_EQ(PopupHeights::measureText(QString(5000, QLatin1Char('w')), font, PopupHeights::resultWidth), 1000);
}

} // namespace
