/*
 * Renders the icon fresh at the exact pixel size asked for; the subclass's renderImage does the
 * drawing.
 */
#include "ui/RenderedIconEngine.h"

#include <QPainter>
#include <QPixmap>

void RenderedIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State)
{
    // A 16 px rect on a ratio-2 device renders 32 px, drawn back into 16 logical px; no device
    // means ratio 1.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QImage image = renderImage(rect.size() * ratio, mode);
    image.setDevicePixelRatio(ratio);
    painter->drawImage(rect, image);
}

QPixmap RenderedIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

// QIcon asks with the size already in device pixels.
QPixmap RenderedIconEngine::scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale)
{
    QPixmap pixmap = QPixmap::fromImage(renderImage(size, mode));
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
}
