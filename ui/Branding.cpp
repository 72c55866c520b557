/*
 * Supplies the application's two icons: the mascot, read from an SVG resource with a symbol
 * drawing as fallback and kept for the whole run, and the tray picture, drawn in code in one fixed
 * green.
 */
#include "ui/Branding.h"

#include "ui/MenuIconEngine.h"
#include "ui/SvgIconEngine.h"
#include "ui/Symbol.h"
#include "ui/VelmoraAccent.h"

#include <QPalette>

const QIcon &Branding::icon()
{
    // Never released: the icon is shown until the process ends.
    static const QIcon *icon = new QIcon(loadIcon(QStringLiteral(":/velmora/Mascot.svg")));
    return *icon;
}

QIcon Branding::loadIcon(const QString &mascotPath)
{
    if (SvgIconEngine::canDraw(mascotPath))
        return QIcon(new SvgIconEngine(mascotPath, std::nullopt));
    // The fallback symbol takes the accent as it reads on a light palette (black text on white),
    // so its colour does not follow the current theme.
    QPalette light(Qt::black, Qt::white);
    return Symbol::icon(QStringLiteral("character.bubble.fill"), velmoraAccent(light));
}

const QColor Branding::menuInk = QColor::fromRgbF(0.24f, 0.53f, 0.44f);

QIcon Branding::menuIcon()
{
    return QIcon(new MenuIconEngine(menuInk));
}
