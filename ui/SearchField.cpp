/*
 * Paints a pill-shaped body, a border and a magnifying glass itself, and lets the line edit draw
 * only its text, cursor and clear button over them. The constructor makes the line edit's own Base
 * colour transparent and changeEvent keeps it so, while paintEvent fills the body from the
 * parent's palette.
 */
#include "ui/SearchField.h"

#include "ui/Appearance.h"
#include "ui/Symbol.h"
#include "ui/VelmoraAccent.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr int fieldHeight = 28;
constexpr int symbolSide = 13;
constexpr int leading = 10;
// The line edit keeps 2 beside its text; the cursor takes one more.
constexpr int textPadding = 2 * 2 + 1;

} // namespace

SearchField::SearchField(QWidget *parent) : QLineEdit(parent)
{
    setFrame(false);
    setClearButtonEnabled(true);
    // Left margin 10 + 13 + 4 = 27 puts the text after the glass.
    setTextMargins(leading + symbolSide + 4, 0, 4, 0);
    clearBackground();
}

QSize SearchField::sizeHint() const
{
    // Wide enough for the whole placeholder, which says what can be found.
    const QMargins margins = textMargins();
    // Example: margins of 27 and 4 with a placeholder advance of 100.3, rounded up to 101, give 27
    // + 101 + 5 + 4 = 137 wide.
    const int placeholder = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(placeholderText())));
    return {margins.left() + placeholder + textPadding + margins.right(), fieldHeight};
}

void SearchField::clearBackground()
{
    // The rounded body is painted here; the line edit draws only its text.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
}

void SearchField::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    // Reapplying only when Base is opaque ends the loop, since setPalette itself sends another
    // PaletteChange.
    if (event->type() == QEvent::PaletteChange && palette().color(QPalette::Base) != Qt::transparent)
        clearBackground();
}

void SearchField::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The field's own Base is transparent, so the body colour comes from the parent's palette
        // when there is one.
        const QPalette &colors = parentWidget() ? parentWidget()->palette() : palette();
        const QRectF body = QRectF(rect()).adjusted(1, 1, -1, -1);
        // A radius of half the height makes both ends fully round.
        const qreal radius = body.height() / 2;
        QPainterPath path;
        path.addRoundedRect(body, radius, radius);
        painter.fillPath(path, colors.color(QPalette::Base));
        QColor border = hasFocus() ? velmoraAccent(colors) : Appearance::label(colors, Appearance::Emphasis::quaternary);
        painter.setPen(QPen(border, hasFocus() ? 1.6 : 1));
        painter.drawPath(path);
        const QColor symbolColor = Appearance::label(colors, Appearance::Emphasis::secondary);
        painter.drawPixmap(QRect(leading, (this->height() - symbolSide) / 2, symbolSide, symbolSide),
                           Symbol::pixmap(QStringLiteral("magnifyingglass"), QSize(symbolSide, symbolSide), symbolColor,
                                          devicePixelRatioF()));
    }
    // Runs after the inner scope has closed the first painter, so two painters never work on the
    // widget at once.
    QLineEdit::paintEvent(event);
}
