#pragma once

#include <QColor>
#include <QPalette>

// The accent colour of the interface, resolved against the palette it is
// drawn with: a light green on dark palettes, a deep green on light ones.
QColor velmoraAccent(const QPalette &palette);
