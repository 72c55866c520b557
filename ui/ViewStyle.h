#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

class QIcon;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// Fonts and colours the windows share: sizes in device-independent pixels,
// colours derived from the palette so light and dark themes both work.
namespace ViewStyle {

enum class Design { standard, rounded, monospaced };

QFont font(int pixels, QFont::Weight weight = QFont::Normal, Design design = Design::standard);

bool isDark(const QPalette &palette);

// The text colour at decreasing emphasis, and the few named colours.
enum class Tone {
    primary, secondary, tertiary, quaternary,
    accent,      // the accent of the current appearance
    lightAccent, // the light appearance's accent, in both appearances
    warning, success
};

QColor color(Tone tone, const QPalette &palette);

// Gives the widget's text the colour of `tone`, now and whenever
// applyTones() runs for one of its ancestors after a palette change.
void setTone(QWidget *widget, Tone tone);
void applyTones(QWidget *root);

// A named symbol at `pixels`, drawn in the colour of `tone`.
QIcon symbolIcon(const QString &name, int pixels, Tone tone, const QPalette &palette);
QLabel *symbol(const QString &name, int pixels, Tone tone, QWidget *parent);

// A search field with fully rounded ends.
void makeRounded(QLineEdit *field);
// The filled button of the main action, in the accent colour.
void makeProminent(QPushButton *button);

} // namespace ViewStyle
