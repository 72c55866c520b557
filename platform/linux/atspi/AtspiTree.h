#pragma once

// libatspi pulls in GLib, whose headers use names Qt defines as macros; it
// comes first in every file that includes it.
#include <atspi/atspi.h>

#include "platform/linux/atspi/GObjectPtr.h"

#include <QDeadlineTimer>
#include <QtGlobal>

#include <optional>
#include <vector>

using AccessiblePtr = GObjectPtr<AtspiAccessible>;

// Reads and walks of other applications' accessibility trees. Every call is a
// D-Bus round trip bounded by libatspi's time-out; failures are absent values.
namespace AtspiTree {

std::optional<qint64> processId(AtspiAccessible *accessible);
AtspiRole role(AtspiAccessible *accessible);
bool hasState(AtspiAccessible *accessible, AtspiStateType state);
std::vector<AccessiblePtr> children(AtspiAccessible *accessible);

// The application's active window.
AccessiblePtr activeWindow(AtspiAccessible *application);
// The showing descendant that has the keyboard focus.
AccessiblePtr focusedDescendant(AtspiAccessible *window, QDeadlineTimer deadline);
// The first menu bar in the window.
AccessiblePtr menuBar(AtspiAccessible *window, QDeadlineTimer deadline);

} // namespace AtspiTree
