#include "ui/UiFont.h"

#include <QFontDatabase>
#include <QGuiApplication>

QFont uiFont(int pixelSize, QFont::Weight weight, FontDesign design)
{
    // Linux desktops have no rounded companion of their interface font, so
    // "rounded" keeps the interface family; its size and weight still apply.
    QFont font = design == FontDesign::monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                                                  : QGuiApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}
