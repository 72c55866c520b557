#pragma once

#include <QtGlobal>

// What the floating popup needs from the window system beyond what Qt offers.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // Whether a compositing manager draws the windows, so translucent
    // windows blend with what is behind them.
    virtual bool isCompositing() const = 0;
    // Keeps the window (a native window id) on every workspace and out of
    // task bars and pagers; works before and after the window is shown.
    virtual void showOnAllWorkspaces(quintptr window) = 0;
};
