/*
 * A button that paints itself in the accent colour: an optional leading symbol, the text, and an
 * optional trailing symbol at the far right, with alpha marking the disabled, pressed and hover
 * states. Its size hints come from font metrics and symbol sizes, and each setter that changes
 * them calls updateGeometry so that layouts ask again.
 */
#include "ui/PlainButton.h"

#include "ui/Symbol.h"
#include "ui/VelmoraAccent.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

PlainButton::PlainButton(const QString &text, const QFont &font, QWidget *parent) : QAbstractButton(parent)
{
    setLabel(text);
    setFont(font);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    // Repainted when the pointer enters and leaves.
    setAttribute(Qt::WA_Hover);
    // With the Maximum policy the button never grows past its hint; setting a trailing symbol
    // switches this to Expanding.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void PlainButton::setLabel(const QString &text)
{
    setText(text);
    if (text != accessibleName())
        setAccessibleName(text);
}

void PlainButton::setLeadingSymbol(const QString &name, double points)
{
    m_leading = {name, points};
    updateGeometry();
}

void PlainButton::setTrailingSymbol(const QString &name, double points)
{
    m_trailing = {name, points};
    // The trailing symbol is drawn against the right edge, so the button expands to take the width
    // a layout offers.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    updateGeometry();
}

void PlainButton::setSpacing(int spacing)
{
    m_spacing = spacing;
    updateGeometry();
}

int PlainButton::contentWidth() const
{
    // The text width is rounded up so a fractional advance is never clipped: 57.3 px becomes 58.
    // Each symbol that is set adds its side plus one spacing.
    int width = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text())));
    if (!m_leading.name.isEmpty())
        width += Symbol::sizeFor(m_leading.points) + m_spacing;
    if (!m_trailing.name.isEmpty())
        width += Symbol::sizeFor(m_trailing.points) + m_spacing;
    return width;
}

QSize PlainButton::sizeHint() const
{
    const int textHeight = int(std::ceil(QFontMetricsF(font()).height()));
    int height = textHeight;
    // The height is the tallest of the text and the symbols that are set.
    for (const SymbolPart *part : {&m_leading, &m_trailing})
        if (!part->name.isEmpty())
            height = std::max(height, Symbol::sizeFor(part->points));
    // A little room around the text so the button is easy to hit.
    return QSize(contentWidth(), height + 4);
}

QSize PlainButton::minimumSizeHint() const
{
    // The minimum equals the hint, so a layout cannot squeeze the content.
    return sizeHint();
}

void PlainButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor ink = velmoraAccent(palette());
    // Disabled takes precedence over pressed, and pressed over hover. Each sets an absolute alpha
    // (0.4, 0.55 or 0.8) rather than scaling the accent's own.
    if (!isEnabled())
        ink.setAlphaF(0.4f);
    else if (isDown())
        ink.setAlphaF(0.55f);
    else if (underMouse())
        ink.setAlphaF(0.8f);
    int x = 0;
    const auto drawSymbol = [&](const SymbolPart &part, int left) {
        const int side = Symbol::sizeFor(part.points);
        Symbol::icon(part.name, ink).paint(&painter, QRect(left, (height() - side) / 2, side, side));
        return side;
    };
    if (!m_leading.name.isEmpty())
        x += drawSymbol(m_leading, x) + m_spacing;
    painter.setPen(ink);
    painter.setFont(font());
    // The text gets all the remaining width, left-aligned and centred vertically.
    const QRectF textBox(x, 0, width() - x, height());
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, text());
    if (!m_trailing.name.isEmpty())
        drawSymbol(m_trailing, width() - Symbol::sizeFor(m_trailing.points));
}
