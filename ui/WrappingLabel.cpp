/*
 * Lets QLabel's wrapped, selectable text break inside words too long for a line: after QLabel lays
 * its text out in its QTextDocument child, the document's default text option is switched to wrap
 * anywhere. Each size query, paint and mouse press calls breakLongWords first. m_broken records
 * the layout inputs last patched, so the patch runs again only when they change, and event()
 * clears it on the changes that make QLabel lay out again. A custom menu copies the selection with
 * its line separators turned into newlines.
 */
#include "ui/WrappingLabel.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>

WrappingLabel::Layout WrappingLabel::currentLayout() const
{
    // findChild returns null while QLabel has no document child, and breakLongWords then does
    // nothing.
    return {findChild<QTextDocument *>(), text(), alignment(), indent(), margin(), contentsMargins()};
}

void WrappingLabel::breakLongWords() const
{
    if (!wordWrap()) {
        // Clearing the record means that turning wrapping back on patches the document again.
        m_broken = {};
        return;
    }
    const Layout now = currentLayout();
    if (!now.document)
        return;
    // Laying a long text out costs; only what QLabel laid out anew needs it.
    if (now == m_broken)
        return;
    // Asking for a height has QLabel lay the text out first.
    QLabel::heightForWidth(width());
    // Done after QLabel's own layout, which would otherwise reset the option to word-boundary
    // wrapping.
    QTextOption option = now.document->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    now.document->setDefaultTextOption(option);
    m_broken = now;
}

int WrappingLabel::heightForWidth(int width) const
{
    breakLongWords();
    return QLabel::heightForWidth(width);
}

QSize WrappingLabel::sizeHint() const
{
    breakLongWords();
    return QLabel::sizeHint();
}

QSize WrappingLabel::minimumSizeHint() const
{
    breakLongWords();
    QSize size = QLabel::minimumSizeHint();
    // QLabel's narrowest is its longest word; one that may break anywhere
    // gets by with a character a line.
    if (wordWrap())
        size.setWidth(std::min(size.width(), fontMetrics().maxWidth()));
    return size;
}

void WrappingLabel::paintEvent(QPaintEvent *event)
{
    breakLongWords();
    QLabel::paintEvent(event);
}

void WrappingLabel::mousePressEvent(QMouseEvent *event)
{
    breakLongWords();
    QLabel::mousePressEvent(event);
}

void WrappingLabel::contextMenuEvent(QContextMenuEvent *event)
{
    if (!(textInteractionFlags() & Qt::TextSelectableByMouse)) {
        QLabel::contextMenuEvent(event);
        return;
    }
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *copy = menu->addAction(QStringLiteral("Скопировать"), this, &WrappingLabel::copySelection);
    copy->setEnabled(hasSelectedText());
    // Selects from 0 to the text's length, so Select All works without the keyboard.
    menu->addAction(QStringLiteral("Выделить всё"), this, [this] { setSelection(0, int(text().size())); });
    menu->popup(event->globalPos());
    event->accept();
}

QString WrappingLabel::selectionToCopy() const
{
    QString selected = selectedText();
    selected.replace(QChar::ParagraphSeparator, QLatin1Char('\n')).replace(QChar::LineSeparator, QLatin1Char('\n'));
    return selected;
}

void WrappingLabel::copySelection() const
{
    QGuiApplication::clipboard()->setText(selectionToCopy());
}

bool WrappingLabel::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::ApplicationFontChange:
    // Each of these makes QLabel lay out anew, so the next call must patch again.
    case QEvent::ContentsRectChange: m_broken = {}; break;
    default: break;
    }
    return QLabel::event(event);
}
