#pragma once

#include "platform/linux/ProcessWorkspace.h"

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

private:
    mutable std::optional<qint64> m_lastFrontmost;
};
