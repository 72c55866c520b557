#pragma once

#include <QString>

#include <stdexcept>

// Starts Velmora when the user logs in, through an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/velmora.desktop, ~/.config by default).
// Stateless: the file is the state.
namespace LoginService {

// The desktop could not take the change; carries the file system's reason.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

QString entryPath();

// The entry exists, can be read and does not say Hidden=true.
bool isEnabled();

// Writes or removes the entry; nothing happens when isEnabled() already
// matches, so an entry written earlier or by hand stays as it is. The entry
// starts this very executable: the installed one when Velmora runs
// installed, the build tree's otherwise. Throws Error when the file cannot be
// written or removed.
void setEnabled(bool enabled);

// The entry that starts `executable`, its path quoted for the Exec key.
QString desktopEntry(const QString &executable);

} // namespace LoginService
