#pragma once

#include "platform/AccessibilityElement.h"
#include "platform/RunningApplication.h"

// Terminals pass every key to the program running in them: Control+C stops
// it, Control+V types a control character. Their selection is read from the
// primary selection or through accessibility only, and nothing is pasted.
namespace Terminal {

// Whether the application is a terminal: its focused element says so, or its
// window class is one of the common terminals'.
bool isTerminal(const RunningApplication &application, const AccessibilityElementPtr &focused);

} // namespace Terminal
