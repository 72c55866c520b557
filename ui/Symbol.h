#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

// The interface's symbols ("bookmark", "doc.on.doc", "chevron.down", ...):
// our own monochrome drawings, painted in the colour of the place that shows
// them, so they look the same on every desktop and follow light and dark.
class Symbol {
public:
    // Every symbol there is, by name.
    static QStringList names();
    static bool exists(const QString &name);

    // The symbol drawn in `color`, sharp at any size and pixel ratio; the
    // disabled mode draws it fainter. An unknown name gives a null icon.
    static QIcon icon(const QString &name, const QColor &color);
    // The square a symbol shown at a font size of `points` occupies, so it
    // sits with text of that size like a glyph.
    static int sizeFor(double points);
    // One rendering, `size` in device-independent pixels.
    static QPixmap pixmap(const QString &name, QSize size, const QColor &color, qreal devicePixelRatio = 1.0);
};
