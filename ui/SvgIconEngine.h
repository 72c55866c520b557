#pragma once

#include "ui/RenderedIconEngine.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <optional>

// Draws an SVG picture at whatever size and pixel ratio an icon is asked
// for; with a tint, the picture's shape is painted in that one colour (our
// symbols are drawn in black for this).
class SvgIconEngine final : public RenderedIconEngine {
public:
    SvgIconEngine(const QString &path, std::optional<QColor> tint);

    QIconEngine *clone() const override;
    QString key() const override;

    // Whether the file is a picture the engine can draw.
    static bool canDraw(const QString &path);
    // The picture scaled to fit `size` device pixels, centred.
    static QImage render(const QString &path, QSize size, std::optional<QColor> tint);

protected:
    QImage renderImage(QSize size, QIcon::Mode mode) const override;

private:
    QString m_path;
    std::optional<QColor> m_tint;
};
