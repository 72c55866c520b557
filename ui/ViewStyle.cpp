/*
 * Derives the shared fonts and text colours from the palette a widget is drawn with. setTone
 * stores a tone in a dynamic property and paints it at once. applyTones later walks a subtree and
 * repaints every tagged widget from the root's palette, so the tones follow palette changes. Text
 * tones fade WindowText's alpha, and the accent, warning and success tones switch on isDark.
 */
#include "ViewStyle.h"

#include <QFontDatabase>
#include <QIcon>
#include <QLabel>
#include <QWidget>

namespace ViewStyle {

namespace {

constexpr char toneProperty[] = "velmoraTone";

QColor textAt(const QPalette &palette, double alpha)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(alpha);
    return color;
}

void paintText(QWidget *widget, Tone tone, const QPalette &source)
{
    QPalette palette = widget->palette();
    const QColor text = color(tone, source);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, text);
    widget->setPalette(palette);
}

} // namespace

QFont font(int pixels, QFont::Weight weight, Design design)
{
    QFont font = design == Design::monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                                              : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

bool isDark(const QPalette &palette)
{
    // Lightness runs from 0 to 255, so a window colour below the midpoint counts as dark; a window
    // of (30, 30, 30), for example, has lightness 30.
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor color(Tone tone, const QPalette &palette)
{
    const bool dark = isDark(palette);
    switch (tone) {
    case Tone::primary: return palette.color(QPalette::WindowText);
    case Tone::secondary: return textAt(palette, 0.62);
    case Tone::tertiary: return textAt(palette, 0.42);
    case Tone::quaternary: return textAt(palette, 0.16);
    case Tone::accent: return dark ? QColor::fromRgbF(0.53f, 0.79f, 0.67f) : QColor::fromRgbF(0.19f, 0.40f, 0.34f);
    case Tone::lightAccent: return QColor::fromRgbF(0.19f, 0.40f, 0.34f);
    case Tone::warning: return dark ? QColor(255, 159, 10) : QColor(201, 104, 0);
    case Tone::success: return dark ? QColor(48, 209, 88) : QColor(36, 160, 66);
    }
    return palette.color(QPalette::WindowText);
}

void setTone(QWidget *widget, Tone tone)
{
    widget->setProperty(toneProperty, int(tone));
    const QWidget *parent = widget->parentWidget();
    // The tone is resolved against the parent's palette when there is one, so a second call does
    // not fade a colour that paintText already faded into the widget's own palette.
    paintText(widget, tone, parent ? parent->palette() : widget->palette());
}

void applyTones(QWidget *root)
{
    // One palette, the root's, serves every descendant, so palette overrides set further down the
    // tree are not consulted.
    const QPalette source = root->palette();
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        const QVariant tone = widget->property(toneProperty);
        // Widgets without the property are skipped. The stored int is cast back to Tone, so the
        // enumerators' order must stay stable.
        if (tone.isValid())
            paintText(widget, Tone(tone.toInt()), source);
    }
}

QIcon symbolIcon(const QString &, int, Tone, const QPalette &)
{
    // Interim: replaced by the shared symbol images.
    return {};
}

QLabel *symbol(const QString &name, int pixels, Tone tone, QWidget *parent)
{
    // Interim: replaced by the shared symbol images.
    auto *label = new QLabel(parent);
    label->setFixedSize(pixels, pixels);
    label->setToolTip(name);
    setTone(label, tone);
    return label;
}

void makeRounded(QLineEdit *)
{
}

void makeProminent(QPushButton *)
{
}

} // namespace ViewStyle
