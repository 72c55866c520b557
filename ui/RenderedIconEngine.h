#pragma once

#include <QIconEngine>
#include <QImage>

// An icon drawn anew for each size and pixel ratio it is asked for, so it is
// sharp everywhere. Subclasses say how to draw one image.
class RenderedIconEngine : public QIconEngine {
public:
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override;

protected:
    // The picture in `size` device pixels, on a transparent background.
    virtual QImage renderImage(QSize size, QIcon::Mode mode) const = 0;
};
