/*
 * Picks the interface accent from whether the palette counts as dark.
 */
#include "ui/VelmoraAccent.h"

#include "ui/Appearance.h"

QColor velmoraAccent(const QPalette &palette)
{
    if (Appearance::isDark(palette))
        return QColor::fromRgbF(0.53f, 0.79f, 0.67f);
    return QColor::fromRgbF(0.19f, 0.40f, 0.34f);
}
