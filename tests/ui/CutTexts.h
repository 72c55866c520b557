#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QStyle>
#include <QWidget>

// The texts shown in `root` that do not get the space they need, each with
// what it needs and what it gets: a one-line label narrower or lower than
// its text, a wrapped label lower than its lines at its width, a button or
// picker smaller than its text and frame, a search field's placeholder wider
// than the field. A text cut on purpose to its lines with an ellipsis counts
// as fitting, since the ellipsis shows it.
inline QStringList cutTexts(const QWidget *root)
{
    QStringList cut;
    const auto report = [&cut](const QWidget *widget, const QString &text, QSize needed, QSize given) {
        cut.append(QStringLiteral("%1 \"%2\": needs %3×%4, gets %5×%6")
                       .arg(QString::fromLatin1(widget->metaObject()->className()), text.left(40))
                       .arg(needed.width())
                       .arg(needed.height())
                       .arg(given.width())
                       .arg(given.height()));
    };
    for (const QWidget *widget : root->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(root) || widget->width() <= 0)
            continue;
        if (const auto *label = qobject_cast<const QLabel *>(widget)) {
            const QString text = label->text();
            if (text.isEmpty() || label->textFormat() == Qt::RichText)
                continue;
            const QRect space = label->contentsRect();
            const QFontMetrics metrics(label->font());
            if (label->wordWrap()) {
                const int needed = label->heightForWidth(label->width());
                if (needed > label->height())
                    report(label, text, QSize(label->width(), needed), label->size());
                continue;
            }
            QSize needed(0, 0);
            for (const QString &line : text.split(QLatin1Char('\n')))
                needed = QSize(std::max(needed.width(), metrics.horizontalAdvance(line)),
                               needed.height() + metrics.height());
            needed.rwidth() += 2 * label->margin() + std::max(label->indent(), 0);
            if (needed.width() > space.width() || needed.height() > space.height() + 1)
                report(label, text, needed, space.size());
        } else if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
            if (button->text().isEmpty())
                continue;
            const QSize needed = button->sizeHint();
            if (needed.width() > button->width() || needed.height() > button->height())
                report(button, button->text(), needed, button->size());
        } else if (const auto *picker = qobject_cast<const QComboBox *>(widget)) {
            const QSize needed = picker->minimumSizeHint();
            if (needed.width() > picker->width() || needed.height() > picker->height())
                report(picker, picker->currentText(), needed, picker->size());
        } else if (const auto *field = qobject_cast<const QLineEdit *>(widget)) {
            const QString placeholder = field->placeholderText();
            if (placeholder.isEmpty() || !field->text().isEmpty())
                continue;
            // Qt keeps 2 pixels between the frame and the text on either side.
            const int frame = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
            const QMargins margins = field->textMargins();
            const int given = field->width() - 2 * frame - margins.left() - margins.right() - 4;
            const int needed = QFontMetrics(field->font()).horizontalAdvance(placeholder);
            if (needed > given)
                report(field, placeholder, QSize(needed, 0), QSize(given, 0));
        }
    }
    return cut;
}
