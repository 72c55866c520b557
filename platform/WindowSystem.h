#pragma once

#include <QPointF>
#include <QRect>
#include <QtGlobal>

#include <optional>

class QWindow;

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
    // Where the pointer is on the desktop; none where the window system
    // tells a client only about its own windows.
    virtual std::optional<QPointF> pointerPosition() const = 0;
    // Takes pointer input only inside region (window coordinates); elsewhere
    // clicks go to what is below, such as under a drawn shadow. Needs the
    // native window.
    virtual void setInputRegion(QWindow &window, QRect region) = 0;
};
