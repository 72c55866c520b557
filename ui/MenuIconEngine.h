#pragma once

#include "ui/RenderedIconEngine.h"

#include <QColor>
#include <QImage>

// The tray drawing — a speech bubble whose eyes and smile are cut out — in
// one colour, drawn on an 18 × 18 grid scaled to the size asked for.
class MenuIconEngine final : public RenderedIconEngine {
public:
    explicit MenuIconEngine(const QColor &ink);

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;
    QString key() const override;

protected:
    QImage renderImage(QSize size, QIcon::Mode mode) const override;

private:
    QColor m_ink;
};
