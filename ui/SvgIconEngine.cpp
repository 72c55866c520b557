/*
 * Draws SVG files into images for icons, sharing one parsed renderer per path through a cache. The
 * static render does all the drawing and tinting, and the engine's renderImage only fades the tint
 * for the disabled mode before calling it.
 */
#include "ui/SvgIconEngine.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace {

// Parsed once per picture and kept; pictures are drawn on the main thread only.
QSvgRenderer &rendererFor(const QString &path)
{
    // Entries are never removed, so a path that could not be parsed keeps its invalid renderer and
    // is not parsed again.
    static QHash<QString, QSvgRenderer *> renderers;
    QSvgRenderer *&renderer = renderers[path];
    if (!renderer)
        renderer = new QSvgRenderer(path);
    return *renderer;
}

} // namespace

SvgIconEngine::SvgIconEngine(const QString &path, std::optional<QColor> tint) : m_path(path), m_tint(tint) {}

bool SvgIconEngine::canDraw(const QString &path)
{
    return rendererFor(path).isValid();
}

QImage SvgIconEngine::render(const QString &path, QSize size, std::optional<QColor> tint)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer &renderer = rendererFor(path);
    // An undrawable file still yields the cleared, transparent image of the asked size.
    if (size.isEmpty() || !renderer.isValid())
        return image;
    // Example: a 24×16 picture asked at 32×32 is drawn 32×21.33, about 5.33 pixels down from the
    // top.
    QSizeF drawn = QSizeF(renderer.defaultSize()).scaled(QSizeF(size), Qt::KeepAspectRatio);
    QRectF target(QPointF((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2), drawn);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, target);
    if (tint) {
        // Keep the drawing's coverage, paint it in the one colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), *tint);
    }
    return image;
}

QImage SvgIconEngine::renderImage(QSize size, QIcon::Mode mode) const
{
    std::optional<QColor> tint = m_tint;
    // The disabled mode keeps 40 % of the tint's alpha, so an opaque tint becomes 0.4; without a
    // tint the disabled mode draws as the normal one.
    if (tint && mode == QIcon::Disabled)
        tint->setAlphaF(tint->alphaF() * 0.4f);
    return render(m_path, size, tint);
}

QIconEngine *SvgIconEngine::clone() const
{
    return new SvgIconEngine(m_path, m_tint);
}

QString SvgIconEngine::key() const
{
    return QStringLiteral("velmora-svg");
}
