#pragma once

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <type_traits>

// Every text a user sees in `root`: labels, buttons and the current choice of
// pickers that are shown, in creation order.
inline QStringList visibleTexts(const QWidget *root)
{
    QStringList texts;
    for (const QWidget *widget : root->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(root))
            continue;
        QString text;
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            text = label->text();
        else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            text = button->text();
        else if (const auto *picker = qobject_cast<const QComboBox *>(widget))
            text = picker->currentText();
        if (!text.isEmpty())
            texts.append(text);
    }
    return texts;
}

// The shown control whose accessible name (or, for a button, text) is `name`.
template <typename Control = QAbstractButton>
Control *controlNamed(const QWidget *root, const QString &name)
{
    for (Control *control : root->findChildren<Control *>()) {
        if (!control->isVisibleTo(root))
            continue;
        if (control->accessibleName() == name)
            return control;
        if constexpr (std::is_base_of_v<QAbstractButton, Control>) {
            if (control->text() == name)
                return control;
        }
    }
    return nullptr;
}

// The shown controls a keyboard reaches whose accessible name, as screen
// readers get it, is empty.
inline QStringList unnamedControls(const QWidget *root)
{
    QStringList unnamed;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisibleTo(root))
            continue;
        const QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        if (!accessible || accessible->text(QAccessible::Name).isEmpty())
            unnamed.append(QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName());
    }
    return unnamed;
}
