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
// Whether the element may be on screen: showing, or where the toolkit never
// says showing below a window (GTK 4), visible.
bool mayBeShowing(AtspiAccessible *accessible);
bool mayBeShowing(AtspiStateSet *states);
std::vector<AccessiblePtr> children(AtspiAccessible *accessible);

// Bounds the walks through an application's tree, on top of the per-call
// time-out: a large tree must not stall a read.
inline constexpr int walkBudgetMs = 150;

// The application's active window.
AccessiblePtr activeWindow(AtspiAccessible *application);
// The descendant that has the keyboard focus (hidden parts are skipped).
AccessiblePtr focusedDescendant(AtspiAccessible *window, QDeadlineTimer deadline);
// The first menu bar in the window.
AccessiblePtr menuBar(AtspiAccessible *window, QDeadlineTimer deadline);

} // namespace AtspiTree
