/*
 * Maps symbol names to SVG files in one resource folder and hands the files to SvgIconEngine to
 * draw.
 */
#include "ui/Symbol.h"

#include "ui/SvgIconEngine.h"

#include <QDir>
#include <QFile>

namespace {

const QString folder = QStringLiteral(":/velmora/symbols/");

QString pathOf(const QString &name)
{
    return folder + name + QStringLiteral(".svg");
}

} // namespace

QStringList Symbol::names()
{
    QStringList names;
    for (const QString &file : QDir(folder).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name))
        names.append(file.chopped(4));
    return names;
}

bool Symbol::exists(const QString &name)
{
    // An empty name is refused before any file lookup.
    return !name.isEmpty() && QFile::exists(pathOf(name));
}

QIcon Symbol::icon(const QString &name, const QColor &color)
{
    if (!exists(name))
        return {};
    return QIcon(new SvgIconEngine(pathOf(name), color));
}

int Symbol::sizeFor(double points)
{
    // Example: 10 points gives a 12-pixel square, 13 points gives 16.
    return qRound(points * 1.2);
}

QPixmap Symbol::pixmap(const QString &name, QSize size, const QColor &color, qreal devicePixelRatio)
{
    return icon(name, color).pixmap(size, devicePixelRatio);
}
