/*
 * Checks that Appearance reads a light or a dark palette from its colours, that the accent colour
 * follows it, and that the four label emphases fade in order.
 */
#include "ui/Appearance.h"
#include "ui/VelmoraAccent.h"

#include <gtest/gtest.h>

namespace {

// Black text on light grey and white text on dark grey, the two cases the accent and label colours
// must tell apart.
const QPalette light(Qt::black, QColor(0xf4, 0xf4, 0xf4));
const QPalette dark(Qt::white, QColor(0x24, 0x24, 0x24));

TEST(AppearanceTest, AccentFollowsThePalette)
{
    EXPECT_FALSE(Appearance::isDark(light));
    EXPECT_TRUE(Appearance::isDark(dark));
    EXPECT_EQ(velmoraAccent(light), QColor::fromRgbF(0.19f, 0.40f, 0.34f));
    EXPECT_EQ(velmoraAccent(dark), QColor::fromRgbF(0.53f, 0.79f, 0.67f));
    // The accent is fully opaque.
    EXPECT_EQ(velmoraAccent(light).alpha(), 255);
}

TEST(AppearanceTest, LabelColoursFadeInOrderAndKeepTheTextColour)
{
    using Appearance::Emphasis;
    for (const QPalette &palette : {light, dark}) {
        const QColor text = palette.color(QPalette::WindowText);
        // Starts above the largest possible alpha of 1.0, so even a fully opaque primary label
        // passes the first comparison.
        float previous = 1.1f;
        for (Emphasis emphasis : {Emphasis::primary, Emphasis::secondary, Emphasis::tertiary, Emphasis::quaternary}) {
            QColor color = Appearance::label(palette, emphasis);
            // Only the alpha differs between emphases; the red, green and blue stay those of the
            // window text.
            EXPECT_EQ(color.rgb(), text.rgb());
            EXPECT_LT(color.alphaF(), previous);
            previous = color.alphaF();
        }
    }
}

} // namespace
