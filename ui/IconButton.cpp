/*
 * A small square button that paints everything on each paint event: a backdrop while hovered or
 * pressed, a focus ring while focused, and its symbol centred in the square, all coloured from the
 * current palette.
 */
#include "ui/IconButton.h"

#include "ui/Appearance.h"
#include "ui/FocusRing.h"
#include "ui/Symbol.h"

#include <QPainter>

namespace {

// The fixed side of the button in pixels, and the symbol size in points that Symbol::sizeFor turns
// into the drawn side.
constexpr int side = 20;
constexpr double symbolPoints = 11;

} // namespace

IconButton::IconButton(const QString &symbol, const QString &label, QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol)
{
    setFixedSize(side, side);
    setLabel(label);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    // Repainted when the pointer enters and leaves.
    setAttribute(Qt::WA_Hover);
}

void IconButton::setSymbol(const QString &symbol)
{
    // An unchanged symbol returns early, so it causes no repaint.
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

void IconButton::setLabel(const QString &label)
{
    setToolTip(label);
    // Screen readers are told of each assignment, changed or not.
    if (label != accessibleName())
        setAccessibleName(label);
}

QSize IconButton::sizeHint() const
{
    // The constructor's fixed size makes the minimum 20 × 20, and the hint reports that.
    return minimumSize();
}

void IconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown()) {
        painter.setPen(Qt::NoPen);
        QColor fill = Appearance::label(palette(), Appearance::Emphasis::quaternary);
        // A press deepens the hover fill: quaternary alpha 0.16 becomes about 0.26.
        if (isDown())
            fill.setAlphaF(fill.alphaF() * 1.6f);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 5, 5);
    }
    if (hasFocus())
        drawFocusRing(painter, palette(), QRectF(rect()).adjusted(1, 1, -1, -1), 5);
    // The symbol is primary only under the pointer and secondary otherwise.
    QColor ink = Appearance::label(palette(), underMouse() ? Appearance::Emphasis::primary : Appearance::Emphasis::secondary);
    const int symbolSide = Symbol::sizeFor(symbolPoints);
    // Integer division centres the symbol box, so an odd leftover pixel goes to the right and
    // bottom.
    const QRect box((width() - symbolSide) / 2, (height() - symbolSide) / 2, symbolSide, symbolSide);
    Symbol::icon(m_symbol, ink).paint(&painter, box);
}
