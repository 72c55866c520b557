#pragma once

#include <QList>
#include <QString>

#include <map>

// KDE's global shortcut daemon (inside KWin) as the desktop tests see it: the
// keys it holds for a component's shortcuts, and a press of one of them
// through the daemon's own invocation, which reaches the desktop portal the
// way a key press does.
namespace ShortcutDaemon {

// Whether the component has shortcuts an application holds right now.
bool isActive(const QString &component);
// The active keys of each shortcut (Qt key combinations); none for a
// component the daemon does not know.
std::map<QString, QList<int>> keys(const QString &component);
void press(const QString &component, const QString &shortcut);

} // namespace ShortcutDaemon
