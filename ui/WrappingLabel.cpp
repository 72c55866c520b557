#include "ui/WrappingLabel.h"

#include <QTextDocument>
#include <QTextOption>

#include <algorithm>

void WrappingLabel::breakLongWords() const
{
    if (!wordWrap())
        return;
    // Asking for a height lays the text out if it changed.
    QLabel::heightForWidth(width());
    auto *document = findChild<QTextDocument *>();
    if (!document)
        return;
    QTextOption option = document->defaultTextOption();
    if (option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere)
        return;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document->setDefaultTextOption(option);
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
