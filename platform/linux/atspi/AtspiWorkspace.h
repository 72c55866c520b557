#pragma once

#include "platform/linux/ProcessWorkspace.h"
#include "platform/linux/atspi/AtspiTree.h"

#include <functional>

// The running applications where the display server tells a client nothing
// about the others' windows (a Wayland session): the frontmost application
// is the one whose window the accessibility bus reports active. Compositors
// give the focus to Velmora's own windows when they appear; while no other
// application's window is active, the frontmost stays the one last active.
class AtspiWorkspace final : public ProcessWorkspace {
public:
    AtspiWorkspace();

    std::optional<RunningApplication> frontmostApplication() const override;
    // Always false: Wayland lets no client raise another client's window.
    bool activate(const RunningApplication &application) override;

    // Told of the frontmost application's active window whenever one is
    // found: the last moment to learn what is focused there before one of
    // Velmora's windows takes the focus.
    void setActiveWindowObserver(std::function<void(const AccessiblePtr &window, qint64 processId)> observer)
    {
        m_activeWindowObserver = std::move(observer);
    }

private:
    mutable std::optional<qint64> m_lastFrontmost;
    std::function<void(const AccessiblePtr &window, qint64 processId)> m_activeWindowObserver;
};
