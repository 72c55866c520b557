/*
 * Desktop-wide accessibility for tests: the focused element, the per-process applications and
 * whether screen positions are known are public fields that a test sets directly.
 */
#pragma once

#include "platform/Accessibility.h"
#include "tests/fakes/FakeAccessibilityApplication.h"

#include <map>

class FakeAccessibility final : public Accessibility {
public:
    // The desktop-wide focus.
    std::shared_ptr<FakeElement> focused;
    // Keyed by process id, and application() gives null for any id not in the map;
    // FakeTargetApplication adds its own root here.
    std::map<qint64, std::shared_ptr<FakeAccessibilityApplication>> applications;
    bool screenPositions = true;

    AccessibilityElementPtr focusedElement() override { return focused; }
    AccessibilityApplicationPtr application(qint64 processId) override
    {
        const auto found = applications.find(processId);
        return found == applications.end() ? nullptr : found->second;
    }
    bool knowsScreenPositions() const override { return screenPositions; }
};
