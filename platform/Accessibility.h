#pragma once

#include "platform/AccessibilityApplication.h"
#include "platform/AccessibilityElement.h"

// Entry to other applications' accessibility trees. Implementations never
// query this process's own elements.
class Accessibility {
public:
    virtual ~Accessibility() = default;

    // The element that has the keyboard focus on the whole desktop; null when
    // unknown.
    virtual AccessibilityElementPtr focusedElement() = 0;
    // The accessibility root of the application with this process id; null
    // when the application is not reachable.
    virtual AccessibilityApplicationPtr application(qint64 processId) = 0;
    // Whether elements' bounds are places on the desktop. Wayland toolkits
    // report them relative to their own window, which no client can place.
    virtual bool knowsScreenPositions() const = 0;
};
