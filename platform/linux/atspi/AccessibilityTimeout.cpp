/*
 * Reads the override from the environment on every call. A missing, non-numeric, zero or negative
 * value keeps usualMs.
 */
#include "platform/linux/atspi/AccessibilityTimeout.h"

#include <QtGlobal>

int accessibilityTimeoutMs(int usualMs)
{
    bool valid = false;
    const int replaced = qEnvironmentVariableIntValue("VELMORA_ACCESSIBILITY_TIMEOUT_MS", &valid);
    return valid && replaced > 0 ? replaced : usualMs;
}
