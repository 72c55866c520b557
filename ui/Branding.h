#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// The application's two pictures: its mascot, used as the window icon and in
// the windows, and the small drawing of the tray.
class Branding {
public:
    // Created on first use and kept for the run.
    static const QIcon &icon();
    // The picture at `mascotPath`; when it is missing or unreadable the
    // "character.bubble.fill" symbol, and when that fails too an empty icon.
    static QIcon loadIcon(const QString &mascotPath);

    // Trays do not tint pictures for their panel, and an application cannot
    // tell the panel's colour (it follows neither the application's theme
    // nor, always, the desktop's), so the drawing's ink is a mid-tone green
    // that stands out 4:1 against white and black, and at least 3:1 against
    // the light and dark panels of common themes.
    static const QColor menuInk;
    // A speech bubble with a face cut out of it, on an 18 × 18 grid, drawn
    // anew on every call and sharp at any size.
    static QIcon menuIcon();
};
