#pragma once

#include <QtGlobal>

// How many connections the process holds to the X server of DISPLAY, as the
// server's X-Resource extension tells; -1 when it cannot tell.
int xClientsOf(qint64 processId);
