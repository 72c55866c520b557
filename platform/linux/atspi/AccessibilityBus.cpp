#include "platform/linux/atspi/AccessibilityBus.h"

#include <atspi/atspi.h>

bool AccessibilityBus::connect()
{
    // Returns the cached connection once there is one; without a bus it
    // answers null instead of aborting.
    return atspi_get_a11y_bus() != nullptr;
}
