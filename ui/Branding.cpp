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
    QPalette light(Qt::black, Qt::white);
    return Symbol::icon(QStringLiteral("character.bubble.fill"), velmoraAccent(light));
}

QIcon Branding::menuIcon(Panel panel)
{
    return QIcon(new MenuIconEngine(panel == Panel::light ? Qt::black : Qt::white));
}
