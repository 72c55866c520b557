#include "ui/Appearance.h"

namespace Appearance {

bool isDark(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightnessF() < palette.color(QPalette::WindowText).lightnessF();
}

QColor label(const QPalette &palette, Emphasis emphasis)
{
    QColor color = palette.color(QPalette::WindowText);
    // Secondary and tertiary stay readable on both looks; quaternary is for
    // fills and hairlines, not text.
    switch (emphasis) {
    case Emphasis::primary: break;
    case Emphasis::secondary: color.setAlphaF(0.62f); break;
    case Emphasis::tertiary: color.setAlphaF(0.42f); break;
    case Emphasis::quaternary: color.setAlphaF(0.16f); break;
    }
    return color;
}

} // namespace Appearance
