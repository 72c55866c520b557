/*
 * Creates a plain-text QLabel whose colour comes from a tone, so applyTones can recolour it later.
 */
#include "ui/TextLabel.h"

#include <QLabel>

QLabel *textLabel(const QString &text, const QFont &font, Tone tone, Lines lines, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    label->setWordWrap(lines == Lines::wrapped);
    setTone(label, tone);
    return label;
}
