/*
 * Decides whether an application is a terminal. The decision rests on two signals: the focused
 * element's accessibility role, and the application's identifier looked up in a fixed list of
 * window classes. The list is built once and shared by every call.
 */
#include "selection/Terminal.h"

#include <QSet>

namespace Terminal {

namespace {

// Window classes (WM_CLASS), lower-cased, of terminals that may expose no
// accessibility at all.
const QSet<QString> &terminalClasses()
{
    // A function-local static, so the set is built on the first call only. C++ guarantees that
    // this initialisation runs once, even if several threads make the first call together.
    static const QSet<QString> classes{
        QStringLiteral("xterm"),          QStringLiteral("uxterm"),         QStringLiteral("urxvt"),
        QStringLiteral("rxvt"),           QStringLiteral("gnome-terminal"), QStringLiteral("gnome-terminal-server"),
        QStringLiteral("kgx"),            QStringLiteral("org.gnome.console"), QStringLiteral("konsole"),
        QStringLiteral("xfce4-terminal"), QStringLiteral("mate-terminal"),  QStringLiteral("lxterminal"),
        QStringLiteral("qterminal"),      QStringLiteral("terminator"),     QStringLiteral("tilix"),
        QStringLiteral("guake"),          QStringLiteral("tilda"),          QStringLiteral("yakuake"),
        QStringLiteral("sakura"),         QStringLiteral("terminology"),    QStringLiteral("alacritty"),
        QStringLiteral("kitty"),          QStringLiteral("st"),             QStringLiteral("st-256color"),
        QStringLiteral("wezterm"),        QStringLiteral("org.wezfurlong.wezterm"), QStringLiteral("foot"),
        QStringLiteral("eterm"),          QStringLiteral("termite"),        QStringLiteral("cool-retro-term"),
        QStringLiteral("x-terminal-emulator"),
    };
    return classes;
}

} // namespace

bool isTerminal(const RunningApplication &application, const AccessibilityElementPtr &focused)
{
    // The role is checked first. A terminal whose class is not in the list still counts when it
    // reports the terminal role. A null focused element skips this check and leaves the class
    // lookup.
    if (focused && focused->role() == AccessibilityRole::terminal)
        return true;
    // The identifier is lower-cased and must match a listed class exactly, so "XTerm" matches
    // "xterm". A class such as "xterm-256color" does not match, because it is not listed.
    return terminalClasses().contains(application.identifier.toLower());
}

} // namespace Terminal
