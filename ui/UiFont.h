#pragma once

#include <QFont>

// The application's interface font at a pixel size (the sizes of the design
// are device-independent pixels), in a weight and design.
enum class FontDesign { standard, rounded, monospaced };

QFont uiFont(int pixelSize, QFont::Weight weight = QFont::Normal, FontDesign design = FontDesign::standard);
