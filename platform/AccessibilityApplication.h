#pragma once

#include "platform/AccessibilityElement.h"

#include <functional>
#include <memory>

// The accessibility root of one other application.
class AccessibilityApplication {
public:
    virtual ~AccessibilityApplication() = default;

    virtual qint64 processId() const = 0;
    // Asks the application to build its full accessibility tree. Called once
    // per process id by the selection service; results are ignored.
    virtual void prepare() = 0;
    // The application's own focused element; null when there is none.
    virtual AccessibilityElementPtr focusedElement() = 0;
    // The application's focused (active) window; null when unknown.
    virtual AccessibilityElementPtr focusedWindow() = 0;
    // Walks the items of the menus of the application's menu bar, menu by
    // menu, in order, hiding how the toolkit nests them. Stops as soon as
    // `visit` returns false. Does nothing without a menu bar.
    virtual void forEachMenuItem(const std::function<bool(const AccessibilityElementPtr &item)> &visit) = 0;
};

using AccessibilityApplicationPtr = std::shared_ptr<AccessibilityApplication>;
