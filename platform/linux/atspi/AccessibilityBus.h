#pragma once

// libatspi ends the process when a call needs the accessibility bus and there
// is none (at-spi2-core missing, or a stale address), so every first contact
// goes through here.
namespace AccessibilityBus {

// Connects libatspi to the accessibility bus, once; false while there is no
// bus to connect to, and a later call tries again.
bool connect();

} // namespace AccessibilityBus
