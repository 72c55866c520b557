#pragma once

#include <QPalette>
#include <QRectF>

class QPainter;

// How a control we draw ourselves shows that it has the keyboard focus: a
// two-pixel rounded ring in the accent colour, partly transparent.
void drawFocusRing(QPainter &painter, const QPalette &palette, const QRectF &outline, qreal radius);
