#pragma once

#include "platform/linux/atspi/AtspiFocusTracker.h"

#include "platform/Accessibility.h"

class Workspace;

// Other applications' accessibility through AT-SPI 2 (libatspi). Every call
// is bounded by the 0.15 s time-out; this process's own accessibles are never
// queried.
class AtspiAccessibility final : public Accessibility {
public:
    enum class Positions { screen, windowRelative };

    AtspiAccessibility(const Workspace &workspace, Positions positions);

    AccessibilityElementPtr focusedElement() override;
    AccessibilityApplicationPtr application(qint64 processId) override;
    bool knowsScreenPositions() const override { return m_positions == Positions::screen; }

    // Learns the element focused in an application's active window, where no
    // focus event told of it (focused before Velmora listened).
    void learnFocusIn(const AccessiblePtr &window, qint64 processId);

private:
    // Null while there is no accessibility bus.
    AtspiFocusTracker *focusTracker();

    const Workspace &m_workspace;
    Positions m_positions;
    std::unique_ptr<AtspiFocusTracker> m_focus;
};
