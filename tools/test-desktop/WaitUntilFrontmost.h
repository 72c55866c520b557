#pragma once

#include <QtGlobal>

class Workspace;

// Waits until the process owns the active window, asking the window manager
// for it if need be; false when it never did.
bool waitUntilFrontmost(Workspace &workspace, qint64 processId);
