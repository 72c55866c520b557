#pragma once

#include "platform/linux/atspi/AtspiFocusTracker.h"

#include "platform/Accessibility.h"

class Workspace;

// Other applications' accessibility through AT-SPI 2 (libatspi). Every call
// is bounded by the 0.15 s time-out; this process's own accessibles are never
// queried.
class AtspiAccessibility final : public Accessibility {
public:
    explicit AtspiAccessibility(const Workspace &workspace);

    AccessibilityElementPtr focusedElement() override;
    AccessibilityApplicationPtr application(qint64 processId) override;

private:
    // Null while there is no accessibility bus.
    AtspiFocusTracker *focusTracker();

    const Workspace &m_workspace;
    std::unique_ptr<AtspiFocusTracker> m_focus;
};
