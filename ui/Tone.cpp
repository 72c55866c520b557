/*
 * Turns tones into colours and keeps them on widgets. setTone stores the tone, and for a button a
 * symbol name, as dynamic properties and paints at once; applyTones later repaints every widget
 * that carries a tone from a new palette. Painting sets the window-text, text and button-text
 * roles to one colour and, on a button with a symbol, draws its icon again in that colour.
 */
#include "ui/Tone.h"

#include "ui/Appearance.h"
#include "ui/Symbol.h"
#include "ui/VelmoraAccent.h"

#include <QAbstractButton>
#include <QWidget>

namespace {

constexpr char toneProperty[] = "velmoraTone";
constexpr char symbolProperty[] = "velmoraSymbol";

void paint(QWidget *widget, Tone tone, const QPalette &source)
{
    const QColor text = toneColor(tone, source);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, text);
    widget->setPalette(palette);
    const QString symbol = widget->property(symbolProperty).toString();
    if (auto *button = qobject_cast<QAbstractButton *>(widget); button && !symbol.isEmpty())
        button->setIcon(Symbol::icon(symbol, text));
}

QPalette sourceOf(const QWidget *widget)
{
    // A parented widget takes its colours from the parent's palette rather than its own, which
    // earlier painting may have recoloured.
    const QWidget *parent = widget->parentWidget();
    return parent ? parent->palette() : widget->palette();
}

} // namespace

QColor toneColor(Tone tone, const QPalette &palette)
{
    const bool dark = Appearance::isDark(palette);
    switch (tone) {
    case Tone::primary: return Appearance::label(palette, Appearance::Emphasis::primary);
    case Tone::secondary: return Appearance::label(palette, Appearance::Emphasis::secondary);
    case Tone::tertiary: return Appearance::label(palette, Appearance::Emphasis::tertiary);
    case Tone::quaternary: return Appearance::label(palette, Appearance::Emphasis::quaternary);
    case Tone::accent: return velmoraAccent(palette);
    // A fixed colour that ignores the palette, the same in light and dark.
    case Tone::lightAccent: return QColor::fromRgbF(0.19f, 0.40f, 0.34f);
    // Orange and green as the desktop's own warning and success colours,
    // darkened on light backgrounds so small text stays readable.
    case Tone::warning: return dark ? QColor(255, 159, 10) : QColor(201, 104, 0);
    case Tone::success: return dark ? QColor(48, 209, 88) : QColor(36, 160, 66);
    }
    // Reached only by a value outside the enum, such as a stored int that names no tone.
    return palette.color(QPalette::WindowText);
}

void setTone(QWidget *widget, Tone tone)
{
    // Stored as an int, so applyTones can find the widget again and rebuild the tone with
    // Tone(int).
    widget->setProperty(toneProperty, int(tone));
    paint(widget, tone, sourceOf(widget));
}

void setTone(QAbstractButton *button, Tone tone, const QString &symbol)
{
    // The symbol is stored first, so the painting that follows already draws the icon.
    button->setProperty(symbolProperty, symbol);
    setTone(static_cast<QWidget *>(button), tone);
}

void applyTones(QWidget *root)
{
    const QPalette source = root->palette();
    // findChildren searches recursively, so nested widgets are reached; root itself is not
    // repainted even if it has a tone.
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        const QVariant tone = widget->property(toneProperty);
        // Widgets never given a tone have no such property and are left alone.
        if (tone.isValid())
            paint(widget, Tone(tone.toInt()), source);
    }
}
