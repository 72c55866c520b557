#pragma once

#include <QColor>
#include <QPalette>

// How the interface reads the desktop's light or dark look: everything is
// resolved against the palette a widget draws with, so a palette change
// re-colours the interface.
namespace Appearance {

// True when the palette is dark: its window colour is darker than its text.
bool isDark(const QPalette &palette);

// Hierarchical label colours: the palette's text colour at falling emphasis.
enum class Emphasis { primary, secondary, tertiary, quaternary };
QColor label(const QPalette &palette, Emphasis emphasis);

} // namespace Appearance
