/*
 * Draws the focus outline of self-painted controls as an unfilled rounded rectangle in the accent
 * colour at 55% alpha.
 */
#include "ui/FocusRing.h"

#include "ui/VelmoraAccent.h"

#include <QPainter>

void drawFocusRing(QPainter &painter, const QPalette &palette, const QRectF &outline, qreal radius)
{
    QColor ring = velmoraAccent(palette);
    ring.setAlphaF(0.55f);
    painter.setPen(QPen(ring, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(outline, radius, radius);
}
