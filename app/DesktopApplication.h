#pragma once

#include <QStringList>

// The interactive application: one instance per desktop session, in the
// tray, with the global shortcuts, until a quit. Returns the exit status.
// Needs a desktop session, X11 or Wayland; without one it says so on
// standard error.
int runDesktopApplication(int &argc, char **argv, const QStringList &arguments);
