#pragma once

#include "platform/Workspace.h"

// The running applications where the display server tells a client nothing
// about the others' windows (a Wayland session): the frontmost application
// is the one whose window the accessibility bus reports active. Compositors
// give the focus to Velmora's own windows when they appear; while no other
// application's window is active, the frontmost stays the one last active.
class AtspiWorkspace final : public Workspace {
public:
    AtspiWorkspace();

    std::optional<RunningApplication> frontmostApplication() const override;
    std::optional<RunningApplication> runningApplication(qint64 processId) const override;
    std::optional<qint64> parentProcessId(qint64 processId) const override;
    qint64 ownProcessId() const override;
    // Always false: Wayland lets no client raise another client's window.
    bool activate(const RunningApplication &application) override;

private:
    mutable std::optional<qint64> m_lastFrontmost;
};
