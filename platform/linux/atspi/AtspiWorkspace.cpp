#include "platform/linux/atspi/AtspiTree.h"

#include "platform/linux/atspi/AtspiWorkspace.h"
#include "platform/linux/atspi/AccessibilityBus.h"

AtspiWorkspace::AtspiWorkspace()
{
    atspi_init();
}

std::optional<RunningApplication> AtspiWorkspace::frontmostApplication() const
{
    if (!AccessibilityBus::connect())
        return std::nullopt;
    AccessiblePtr desktop = AccessiblePtr::adopt(atspi_get_desktop(0));
    if (!desktop)
        return std::nullopt;
    for (const AccessiblePtr &root : AtspiTree::children(desktop.get())) {
        const std::optional<qint64> processId = AtspiTree::processId(root.get());
        // Our own tree is never queried: the call would block this thread
        // until the time-out.
        if (!processId || *processId == ownProcessId())
            continue;
        if (const AccessiblePtr window = AtspiTree::activeWindow(root.get())) {
            m_lastFrontmost = processId;
            if (m_activeWindowObserver)
                m_activeWindowObserver(window, *processId);
            return runningApplication(*processId);
        }
    }
    // No other window is active: one of ours has the focus (we cannot ask
    // our own tree, and Qt learns of it only later), or the desktop itself.
    if (m_lastFrontmost)
        return runningApplication(*m_lastFrontmost);
    return std::nullopt;
}

bool AtspiWorkspace::activate(const RunningApplication &)
{
    return false;
}
