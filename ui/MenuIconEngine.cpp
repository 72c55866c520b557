/*
 * Renders the tray picture into a transparent image of the requested size. The bubble is filled in
 * one ink on an 18-unit grid scaled to fit, and the eyes and smile are then erased from it,
 * leaving holes.
 */
#include "ui/MenuIconEngine.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr qreal grid = 18.0;

} // namespace

MenuIconEngine::MenuIconEngine(const QColor &ink) : m_ink(ink) {}

QImage MenuIconEngine::renderImage(QSize size, QIcon::Mode) const
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // An empty size returns the blank image before any painter is opened on it.
    if (size.isEmpty())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The smaller side sets the scale, and the grid is centred along the larger one. A 36 × 24
    // request gives a scale of 24/18 ≈ 1.33 and shifts the drawing 6 px to the right.
    const qreal scale = qMin(size.width(), size.height()) / grid;
    painter.translate((size.width() - grid * scale) / 2, (size.height() - grid * scale) / 2);
    painter.scale(scale, scale);

    // The bubble and its tail at the lower left.
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(1, 1, 16, 14), 5, 5);
    QPainterPath tail;
    tail.moveTo(3, 13);
    tail.lineTo(2.5, 17.4);
    tail.lineTo(8, 14);
    tail.closeSubpath();
    // The union makes bubble and tail a single shape, so their overlap is filled once.
    painter.fillPath(bubble.united(tail), m_ink);

    // The face is cut out of the bubble, so the panel shows through it.
    painter.save();
    // DestinationOut removes the existing alpha wherever the source paints. Only the source's
    // alpha counts, not its black colour.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QRectF(4.8, 5.9, 2.1, 3.1));
    painter.drawEllipse(QRectF(11.1, 5.9, 2.1, 3.1));
    QPainterPath smile;
    smile.moveTo(6.3, 10.7);
    smile.cubicTo(7.3, 12.9, 10.7, 12.9, 11.7, 10.7);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 1.15, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(smile);
    painter.restore();
    return image;
}

// Reports 18 × 18 as the one listed size, while renderImage draws at whatever size it is given.
QList<QSize> MenuIconEngine::availableSizes(QIcon::Mode, QIcon::State)
{
    return {QSize(18, 18)};
}

QIconEngine *MenuIconEngine::clone() const
{
    return new MenuIconEngine(m_ink);
}

QString MenuIconEngine::key() const
{
    return QStringLiteral("velmora-menu-icon");
}
