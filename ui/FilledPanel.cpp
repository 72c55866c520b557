/*
 * Paints its whole rectangle as one rounded shape in a palette tone, looked up again on each
 * paint.
 */
#include "FilledPanel.h"

#include <QPainter>
#include <QPainterPath>

FilledPanel::FilledPanel(Tone fill, double opacity, qreal radius, QWidget *parent)
    : QWidget(parent), m_fill(fill), m_opacity(opacity), m_radius(radius)
{
}

void FilledPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = toneColor(m_fill, palette());
    // The opacity scales the tone's own alpha rather than replacing it, so a tone alpha of 0.5 at
    // opacity 0.4 gives 0.2.
    color.setAlphaF(color.alphaF() * m_opacity);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(shape, color);
}
