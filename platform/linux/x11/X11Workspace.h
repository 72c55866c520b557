#pragma once

#include "platform/linux/ProcessWorkspace.h"
#include "platform/linux/x11/X11Connection.h"

#include <QAbstractNativeEventFilter>

#include <map>

// The frontmost application from the window manager's _NET_ACTIVE_WINDOW and
// the window's _NET_WM_PID; changes arrive as PropertyNotify on the root.
class X11Workspace final : public ProcessWorkspace, private QAbstractNativeEventFilter {
public:
    explicit X11Workspace(X11Connection x11);
    ~X11Workspace() override;

    std::optional<RunningApplication> frontmostApplication() const override;
    bool activate(const RunningApplication &application) override;

private:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
    xcb_window_t activeWindow() const;
    std::optional<qint64> windowProcessId(xcb_window_t window) const;
    std::optional<RunningApplication> applicationOfWindow(xcb_window_t window) const;
    xcb_window_t windowOfProcess(qint64 processId) const;

    X11Connection m_x11;
    xcb_atom_t m_activeWindowAtom;
    xcb_atom_t m_processIdAtom;
    xcb_atom_t m_clientListAtom;
    // The last window each process had active, to activate it again.
    std::map<qint64, xcb_window_t> m_lastActiveWindows;
};
