#pragma once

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

    // Trays do not tint pictures for their background, so the drawing comes
    // in black for light panels and in white for dark ones.
    enum class Panel { light, dark };
    // A speech bubble with a face cut out of it, on an 18 × 18 grid, drawn
    // anew on every call and sharp at any size.
    static QIcon menuIcon(Panel panel = Panel::light);
};
