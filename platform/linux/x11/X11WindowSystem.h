#pragma once

#include "platform/WindowSystem.h"
#include "platform/linux/x11/X11Connection.h"

// Compositing from the owner of the _NET_WM_CM_S<screen> selection; the
// workspaces of a window through the window manager's EWMH properties.
class X11WindowSystem final : public WindowSystem {
public:
    explicit X11WindowSystem(X11Connection x11);

    bool isCompositing() const override;
    void showOnAllWorkspaces(quintptr window) override;
    std::optional<QPointF> pointerPosition() const override;
    void setInputRegion(QWindow &window, QRect region) override;

private:
    X11Connection m_x11;
    xcb_atom_t m_compositorSelection;
    xcb_atom_t m_desktop;
    xcb_atom_t m_state;
    xcb_atom_t m_sticky;
    xcb_atom_t m_skipTaskbar;
    xcb_atom_t m_skipPager;
};
