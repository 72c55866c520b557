/*
 * Parses a menu item's key binding into a Chord and accepts it only as exactly Control plus the
 * command's letter. parse chooses the reader by shape. When the last ';' field starts with '<', it
 * is a GTK accelerator. When the binding has ';' but that field does not start with '<', it has no
 * accelerator. Anything else is read as Qt's '+'-joined form.
 */
#include "EditShortcut.h"

#include <QStringList>

namespace EditShortcut {

namespace {

// Any modifier name not recognised as Control sets otherModifier, so an unknown name makes the
// match fail.
struct Chord {
    bool control = false;
    bool otherModifier = false;
    QString key;
};

// Compared without case, so "ctrl" and "PRIMARY" count as Control too.
bool isControlName(const QString &name)
{
    return name.compare(QLatin1String("Primary"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("Control"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("Ctrl"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("Ctl"), Qt::CaseInsensitive) == 0;
}

// "<Primary><Shift>c"
std::optional<Chord> gtkAccelerator(const QString &text)
{
    Chord chord;
    qsizetype position = 0;
    while (position < text.size() && text.at(position) == u'<') {
        const qsizetype close = text.indexOf(u'>', position);
        // An unclosed '<' makes the whole binding unreadable rather than part of the key.
        if (close == -1)
            return std::nullopt;
        const QString name = text.mid(position + 1, close - position - 1);
        (isControlName(name) ? chord.control : chord.otherModifier) = true;
        position = close + 1;
    }
    // Whatever follows the last '>' is the key; it is empty for "<Primary>", which then matches no
    // letter.
    chord.key = text.mid(position);
    return chord;
}

// "Ctrl+Shift+C"; the key itself may be "+".
std::optional<Chord> qtShortcut(const QString &text)
{
    if (text.contains(QLatin1String(", ")))
        return std::nullopt; // a sequence of several chords
    Chord chord;
    QString rest = text;
    // "Ctrl++" gives key "+" and, after chopping two, rest "Ctrl"; a lone "+" chops one and leaves
    // no modifiers.
    if (rest.endsWith(QLatin1String("++")) || rest == QLatin1String("+")) {
        chord.key = QStringLiteral("+");
        rest.chop(rest.size() == 1 ? 1 : 2);
    } else {
        const qsizetype lastPlus = rest.lastIndexOf(u'+');
        chord.key = rest.mid(lastPlus + 1);
        // Without any '+', the whole text is the key and no modifier is set, so "C" alone never
        // matches.
        rest.truncate(lastPlus == -1 ? 0 : lastPlus);
    }
    if (!rest.isEmpty()) {
        for (const QString &name : rest.split(u'+'))
            (isControlName(name) ? chord.control : chord.otherModifier) = true;
    }
    return chord;
}

std::optional<Chord> parse(const QString &binding)
{
    // GTK lists "mnemonic;path;accelerator"; the accelerator is the last field.
    const QString accelerator = binding.section(u';', -1).trimmed();
    if (accelerator.startsWith(u'<'))
        return gtkAccelerator(accelerator);
    // For example, "c;<Alt>e:c;" has an empty last field.
    if (binding.contains(u';'))
        return std::nullopt; // GTK item without an accelerator
    return qtShortcut(accelerator);
}

} // namespace

bool matches(const std::optional<QString> &keyBinding, CommandKey key)
{
    if (!keyBinding)
        return false;
    const std::optional<Chord> chord = parse(*keyBinding);
    // Any other modifier rejects the chord, so "Ctrl+Shift+C" does not match copy.
    if (!chord || !chord->control || chord->otherModifier)
        return false;
    const QLatin1String letter(key == CommandKey::copy ? "c" : "v");
    return chord->key.compare(letter, Qt::CaseInsensitive) == 0;
}

} // namespace EditShortcut
