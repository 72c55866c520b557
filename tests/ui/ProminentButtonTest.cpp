/*
 * Checks that a ProminentButton's label stays readable on its body in a light and a dark palette,
 * both enabled and disabled. The helpers flatten each partly transparent colour onto what lies
 * beneath it (label over body, body over window) and then compare relative luminances. A disabled
 * button must also paint a body that differs from an enabled one.
 */
#include "ui/ProminentButton.h"

#include <QPalette>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

double luminance(const QColor &color)
{
    // Turns a gamma-encoded sRGB channel in 0..1 into linear light. For example, 0.04 falls on the
    // straight segment and gives about 0.0031.
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

// `color` painted with its alpha over the opaque `below`.
QColor over(const QColor &color, const QColor &below)
{
    // Each channel is a linear mix weighted by alpha. Red at alpha 0.5 over black gives red 0.5;
    // alpha 1 returns the colour itself.
    const double a = color.alphaF();
    return QColor::fromRgbF(float(color.redF() * a + below.redF() * (1 - a)),
                            float(color.greenF() * a + below.greenF() * (1 - a)),
                            float(color.blueF() * a + below.blueF() * (1 - a)));
}

double contrast(const QColor &a, const QColor &b)
{
    const double lighter = std::max(luminance(a), luminance(b));
    const double darker = std::min(luminance(a), luminance(b));
    // The 0.05 keeps the ratio finite for black. White against black gives 1.05 / 0.05 = 21, and
    // two equal colours give 1.
    return (lighter + 0.05) / (darker + 0.05);
}

// The label stays readable on the body in both looks, also while the button
// is disabled, when it may still report an outcome ("Исправлено").
TEST(ProminentButtonTest, TheLabelReadsOnTheBodyEnabledAndDisabled)
{
    const struct {
        const char *look;
        QPalette palette;
    } looks[] = {
        {"light", QPalette(QColor(0x1d, 0x1d, 0x1f), QColor(0xf4, 0xf4, 0xf5))},
        {"dark", QPalette(QColor(0xf2, 0xf2, 0xf4), QColor(0x2a, 0x2b, 0x2e))},
    };
    for (const auto &look : looks) {
        for (bool enabled : {true, false}) {
            SCOPED_TRACE(std::string(look.look) + (enabled ? " enabled" : " disabled"));
            ProminentButton button(QStringLiteral("Исправлено"));
            button.setPalette(look.palette);
            button.setEnabled(enabled);
            const QColor window = look.palette.color(QPalette::Window);
            const QColor body = over(button.bodyColor(), window);
            // The body is first laid on the window, and the label on that result, so alpha in
            // either colour counts. 4.5 is the usual minimum ratio for normal-size text.
            EXPECT_GE(contrast(over(button.labelColor(), body), body), 4.5);
            if (!enabled) {
                ProminentButton active(QStringLiteral("Исправлено"));
                active.setPalette(look.palette);
                EXPECT_NE(body, over(active.bodyColor(), window)) << "disabled looks like enabled";
            }
        }
    }
}

} // namespace
