/*
 * Paints each dictionary row as the expression above its translation, each cut to two lines, with
 * a rounded highlight for selected or hovered rows, and reports matching row heights. paint and
 * sizeHint share textWidth and the same line breaking through lines(), so a drawn row fills the
 * height it asked for. sizeHint uses lineCount to skip text layout when a text fits on one line.
 */
#include "VocabularyRowDelegate.h"

#include "ui/UiFont.h"
#include "ui/VocabularyListModel.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace {

constexpr int rowInset = 8;      // selection's distance from the list's sides
constexpr int textInset = 10;    // text's distance from the selection's sides
constexpr int verticalSpace = 6; // above and below the two texts
constexpr int textSpacing = 5;
constexpr int maximumLines = 2;

const QFont &sourceFont()
{
    static const QFont font = uiFont(14, QFont::Medium);
    return font;
}

const QFont &translationFont()
{
    static const QFont font = uiFont(12);
    return font;
}

// The text broken into at most `maximumLines` lines of `width`; the last
// line ends in an ellipsis when text is left over.
QStringList lines(const QString &text, const QFont &font, int width)
{
    QStringList result;
    QString flat = text;
    // Newlines become Unicode line separators, which QTextLayout treats as forced breaks within
    // one paragraph.
    flat.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(flat, font);
    QTextOption option;
    // A word longer than the row breaks where the row ends.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (result.size() < maximumLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const bool last = result.size() == maximumLines - 1;
        const int end = line.textStart() + line.textLength();
        // On the last allowed line, with text left over, the remainder is taken from this line's
        // start, its whitespace is collapsed, and it is elided to the width instead of being cut
        // at the break.
        if (last && end < flat.size()) {
            const QString rest = flat.mid(line.textStart()).simplified();
            result.append(QFontMetrics(font).elidedText(rest, Qt::ElideRight, width));
        } else {
            result.append(flat.mid(line.textStart(), line.textLength()).trimmed());
        }
    }
    layout.endLayout();
    // Text with no lines still yields one empty line, so a row without a translation keeps one
    // line of height.
    if (result.isEmpty())
        result.append(QString());
    return result;
}

// As many lines as lines() gives, without laying the text out when it fits
// in one: the list sizes every row, tens of thousands of them.
int lineCount(const QString &text, const QFont &font, int width)
{
    // With a width of 300, a 180-pixel text without newlines returns 1 at once, while a 450-pixel
    // text goes through lines() and gets 2.
    if (!text.contains(QLatin1Char('\n')) && QFontMetrics(font).horizontalAdvance(text) <= width)
        return 1;
    return int(lines(text, font, width).size());
}

int textWidth(const QStyleOptionViewItem &option)
{
    int width = option.rect.width();
    // The viewport's width is preferred over option.rect, so rows are measured at the width the
    // view shows.
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        width = view->viewport()->width();
    // Both insets come off both sides, 36 pixels in all. A 300-pixel viewport leaves 264, and the
    // text is never given less than 40.
    return qMax(40, width - 2 * (rowInset + textInset));
}

} // namespace

void VocabularyRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool selected = option.state & QStyle::State_Selected;
    const QRect row = option.rect.adjusted(rowInset, 1, -rowInset, -1);
    if (selected || (option.state & QStyle::State_MouseOver)) {
        QColor fill = option.palette.color(QPalette::Highlight);
        // Hover uses the highlight colour at 12% opacity, and selection uses it opaque.
        if (!selected)
            fill.setAlphaF(0.12);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(row), 6, 6);
        painter->fillPath(shape, fill);
    }

    const int width = textWidth(option);
    const QColor primary = selected ? option.palette.color(QPalette::HighlightedText) : option.palette.color(QPalette::Text);
    QColor secondary = primary;
    // The translation is the primary colour faded, less so on the highlight so it stays readable.
    secondary.setAlphaF(selected ? 0.85 : 0.62);

    int y = option.rect.top() + verticalSpace;
    const int x = row.left() + textInset;
    const auto draw = [&](const QString &text, const QFont &font, const QColor &color) {
        const QFontMetrics metrics(font);
        painter->setFont(font);
        painter->setPen(color);
        for (const QString &line : lines(text, font, width)) {
            painter->drawText(QRect(x, y, width, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += metrics.lineSpacing();
        }
    };
    draw(index.data(Qt::DisplayRole).toString(), sourceFont(), primary);
    y += textSpacing;
    draw(index.data(VocabularyListModel::translationRole).toString(), translationFont(), secondary);

    painter->restore();
}

QSize VocabularyRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int width = textWidth(option);
    const int source = lineCount(index.data(Qt::DisplayRole).toString(), sourceFont(), width)
                       * QFontMetrics(sourceFont()).lineSpacing();
    const int translation = lineCount(index.data(VocabularyListModel::translationRole).toString(), translationFont(), width)
                            * QFontMetrics(translationFont()).lineSpacing();
    // The height is 6, plus the source lines times their line spacing, plus 5, plus the
    // translation lines times theirs, plus 6. This is the same sequence through which paint
    // advances y. The width adds back the insets that textWidth took off.
    return {width + 2 * (rowInset + textInset), verticalSpace + source + textSpacing + translation + verticalSpace};
}
