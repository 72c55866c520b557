/*
 * One application's accessibility root, scripted by a test: the focused element, the window and
 * the menu items are fields, while counters record how often prepare() ran and how many menu items
 * were handed to a visitor.
 */
#pragma once

#include "platform/AccessibilityApplication.h"
#include "tests/fakes/FakeElement.h"

#include <vector>

class FakeAccessibilityApplication final : public AccessibilityApplication {
public:
    explicit FakeAccessibilityApplication(qint64 processId) : pid(processId) {}

    qint64 pid;
    std::shared_ptr<FakeElement> focused;
    std::shared_ptr<FakeElement> window;
    // The items of every menu of the menu bar, in order.
    std::vector<std::shared_ptr<FakeElement>> menuItems;
    int preparations = 0;
    int menuItemsVisited = 0;

    qint64 processId() const override { return pid; }
    void prepare() override { ++preparations; }
    AccessibilityElementPtr focusedElement() override { return focused; }
    AccessibilityElementPtr focusedWindow() override { return window; }
    void forEachMenuItem(const std::function<bool(const AccessibilityElementPtr &)> &visit) override
    {
        // Each item is counted before the visitor sees it, so a visitor that returns false at the
        // third item leaves menuItemsVisited at 3.
        for (const auto &item : menuItems) {
            ++menuItemsVisited;
            if (!visit(item))
                return;
        }
    }
};
