/*
 * Draws a filled accent button whose lead item (a symbol or a busy wheel) and text are centred
 * together as one group. sizeHint adds the text's advance, padding on both sides and leadWidth,
 * and contentLeft centres that same content in the current width, so painting and the wheel's
 * position agree. The wheel is a child widget made on the first setBusy(true) and afterwards only
 * hidden and shown; colourWheel repaints it in labelColor whenever the enabled state or the
 * palette changes.
 */
#include "ui/ProminentButton.h"

#include "ui/Appearance.h"
#include "ui/BusyIndicator.h"
#include "ui/FocusRing.h"
#include "ui/Symbol.h"
#include "ui/VelmoraAccent.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>

namespace {

constexpr int horizontalPadding = 14;
constexpr int buttonHeight = 28;
constexpr int symbolSide = 14;
constexpr int symbolSpacing = 6;
constexpr int wheelSide = 12;
constexpr int wheelSpacing = 7;
constexpr qreal radius = 7;

} // namespace

ProminentButton::ProminentButton(const QString &text, QWidget *parent) : QPushButton(parent)
{
    setLabel(text);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void ProminentButton::setLabel(const QString &text)
{
    setText(text);
    // Only a changed text resets the accessible name, so setting the same label again raises no
    // name change.
    if (text != accessibleName())
        setAccessibleName(text);
}

void ProminentButton::setSymbol(const QString &name)
{
    m_symbol = name;
    updateGeometry();
    update();
}

void ProminentButton::setBusy(bool busy)
{
    // The wheel is made lazily on the first busy call and coloured at once; setBusy(false) before
    // that only updates geometry.
    if (busy && !m_busy) {
        m_busy = new BusyIndicator(wheelSide, this);
        colourWheel();
    }
    if (m_busy) {
        m_busy->setVisible(busy);
        // Re-placed every time because leadWidth, and so contentLeft, changes between busy and
        // idle.
        m_busy->move(contentLeft(), (height() - wheelSide) / 2);
    }
    updateGeometry();
    update();
}

bool ProminentButton::isBusy() const
{
    // isHidden rather than isVisible, so the answer holds even while the button itself is not yet
    // shown.
    return m_busy && !m_busy->isHidden();
}

int ProminentButton::leadWidth() const
{
    if (isBusy())
        return wheelSide + wheelSpacing;
    // While busy the wheel takes the symbol's place: its width counts and the symbol's does not.
    return m_symbol.isEmpty() ? 0 : symbolSide + symbolSpacing;
}

int ProminentButton::contentLeft() const
{
    // Example: width 200, text advance 60 and a symbol (lead 20) give (200 - 60 - 20) / 2 = 60;
    // the symbol is drawn at 60 and the text at 80.
    return (width() - fontMetrics().horizontalAdvance(text()) - leadWidth()) / 2;
}

void ProminentButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    if (m_busy)
        m_busy->move(contentLeft(), (height() - wheelSide) / 2);
}

QSize ProminentButton::sizeHint() const
{
    // Example: a text advance of 60 with a symbol gives 60 + 28 + 20 = 108 wide by 28 high.
    return {fontMetrics().horizontalAdvance(text()) + 2 * horizontalPadding + leadWidth(), buttonHeight};
}

QSize ProminentButton::minimumSizeHint() const
{
    return sizeHint();
}

QColor ProminentButton::bodyColor() const
{
    QColor body = velmoraAccent(palette());
    if (!isEnabled())
        body.setAlphaF(0.2f);
    return body;
}

QColor ProminentButton::labelColor() const
{
    // A disabled button keeps a wash of the accent and writes in the accent
    // itself: faded white on a faded body could hardly be read, and a
    // disabled button may still say something ("Исправлено").
    if (!isEnabled())
        return velmoraAccent(palette());
    // The dark look's accent is light: dark text reads on it, white does not.
    return Appearance::isDark(palette()) ? QColor(0x10, 0x24, 0x1c) : QColor(Qt::white);
}

void ProminentButton::colourWheel()
{
    if (!m_busy)
        return;
    QPalette palette = m_busy->palette();
    palette.setColor(QPalette::WindowText, labelColor());
    m_busy->setPalette(palette);
}

void ProminentButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        colourWheel();
}

void ProminentButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor body = bodyColor();
    // Pressing and hovering shade only an enabled body, by different amounts in the dark and light
    // looks.
    if (isEnabled() && isDown())
        body = Appearance::isDark(palette()) ? body.darker(125) : body.darker(140);
    else if (isEnabled() && underMouse())
        body = Appearance::isDark(palette()) ? body.lighter(110) : body.lighter(125);
    // The 1.5 px inset leaves room for the focus ring, drawn 0.5 px in with a radius one larger.
    const QRectF shape = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    QPainterPath path;
    path.addRoundedRect(shape, radius, radius);
    painter.fillPath(path, body);
    if (hasFocus())
        drawFocusRing(painter, palette(), QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius + 1);

    const QColor label = labelColor();
    const int textWidth = fontMetrics().horizontalAdvance(text());
    int x = contentLeft();
    if (!m_symbol.isEmpty() && !isBusy()) {
        const QPixmap symbol = Symbol::pixmap(m_symbol, QSize(symbolSide, symbolSide), label, devicePixelRatioF());
        painter.drawPixmap(QRect(x, (this->height() - symbolSide) / 2, symbolSide, symbolSide), symbol);
    }
    // The lead is skipped even when nothing was drawn in it, so the text stays at the centred
    // position.
    x += leadWidth();
    painter.setPen(label);
    painter.setFont(font());
    painter.drawText(QRect(x, 0, textWidth + 1, this->height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}
