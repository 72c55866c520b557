/*
 * Shows one symbol as a fixed-size widget, rendering it again on each paint in the palette's text
 * colour.
 */
#include "ui/SymbolLabel.h"

#include "ui/Symbol.h"

#include <QPainter>

SymbolLabel::SymbolLabel(const QString &name, int pixels, QWidget *parent)
    : QWidget(parent), m_name(name), m_pixels(pixels)
{
    setMinimumSize(pixels, pixels);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SymbolLabel::sizeHint() const
{
    return {m_pixels, m_pixels};
}

void SymbolLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Rendered at the widget's pixel ratio, so the symbol stays sharp on high-density screens.
    const QPixmap symbol = Symbol::pixmap(m_name, QSize(m_pixels, m_pixels), palette().color(QPalette::WindowText),
                                          devicePixelRatioF());
    QRect box(QPoint(), QSize(m_pixels, m_pixels));
    // Centred, so a box larger than the minimum keeps the symbol in its middle.
    box.moveCenter(rect().center());
    painter.drawPixmap(box, symbol);
}
