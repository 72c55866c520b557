#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

class QAbstractButton;
class QWidget;

// The colour roles of the windows' texts and symbols. A widget given a tone
// keeps it: applyTones() recolours it from the palette after a change between
// light and dark.
enum class Tone {
    primary,
    secondary,
    tertiary,
    quaternary,
    accent,      // the accent of the current appearance
    lightAccent, // the light appearance's accent, in both appearances
    warning,
    success,
};

QColor toneColor(Tone tone, const QPalette &palette);

// Gives the widget's text the colour of `tone`.
void setTone(QWidget *widget, Tone tone);
// Gives the button the text colour of `tone` and the named symbol drawn in it.
void setTone(QAbstractButton *button, Tone tone, const QString &symbol);
// Recolours every toned widget below `root` from root's palette.
void applyTones(QWidget *root);

template <typename Widget>
Widget *toned(Widget *widget, Tone tone)
{
    setTone(widget, tone);
    return widget;
}
