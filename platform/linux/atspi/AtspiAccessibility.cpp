/*
 * Reaches other applications' accessibility over AT-SPI. The constructor initialises libatspi and
 * its time-out, and the focus tracker is created the first time the bus can be reached.
 * focusedElement prefers the tracker's focused element and falls back to the frontmost
 * application's root. application finds a root by process id among the desktop's children, and
 * this process never gets one.
 */
#include "platform/linux/atspi/AtspiAccessibility.h"

#include "platform/linux/atspi/AccessibilityBus.h"
#include "platform/linux/atspi/AccessibilityTimeout.h"
#include "platform/linux/atspi/AtspiApplicationRoot.h"
#include "platform/linux/atspi/AtspiElement.h"

#include "platform/Workspace.h"

namespace {

// The messaging time-out of every accessibility call, in milliseconds.
constexpr gint callTimeoutMs = 150;

} // namespace

AtspiAccessibility::AtspiAccessibility(const Workspace &workspace, Positions positions)
    : m_workspace(workspace), m_positions(positions)
{
    atspi_init();
    const gint timeoutMs = accessibilityTimeoutMs(callTimeoutMs);
    // The same bound goes to both values libatspi takes, and the environment can replace the 150
    // ms.
    atspi_set_timeout(timeoutMs, timeoutMs);
    // Tries to connect now. Without a bus the tracker stays null, and later calls retry through
    // focusTracker.
    focusTracker();
}

AtspiFocusTracker *AtspiAccessibility::focusTracker()
{
    // AccessibilityBus::connect comes before any tracker exists, so no libatspi call below runs
    // without a bus.
    if (!m_focus && AccessibilityBus::connect())
        m_focus = std::make_unique<AtspiFocusTracker>(m_workspace.ownProcessId());
    return m_focus.get();
}

AccessibilityElementPtr AtspiAccessibility::focusedElement()
{
    if (!focusTracker())
        return nullptr;
    AccessiblePtr focused = m_focus->focused();
    if (focused)
        return std::make_shared<AtspiElement>(std::move(focused));
    const std::optional<RunningApplication> frontmost = m_workspace.frontmostApplication();
    if (!frontmost)
        return nullptr;
    AccessibilityApplicationPtr owner = application(frontmost->processId);
    return owner ? owner->focusedElement() : nullptr;
}

void AtspiAccessibility::learnFocusIn(const AccessiblePtr &window, qint64 processId)
{
    if (focusTracker())
        m_focus->learnFrom(window, processId);
}

AccessibilityApplicationPtr AtspiAccessibility::application(qint64 processId)
{
    // This process's own id gives null before any bus call is made.
    if (processId == m_workspace.ownProcessId() || !focusTracker())
        return nullptr;
    AccessiblePtr desktop = AccessiblePtr::adopt(atspi_get_desktop(0));
    if (!desktop)
        return nullptr;
    // Scans desktop 0's application roots, and the first whose process id matches wins.
    for (AccessiblePtr &root : AtspiTree::children(desktop.get())) {
        if (AtspiTree::processId(root.get()) == processId)
            return std::make_shared<AtspiApplicationRoot>(std::move(root), processId, *m_focus);
    }
    return nullptr;
}
