#pragma once

#include "platform/GlobalInputMonitor.h"
#include "platform/linux/x11/X11Connection.h"
#include "platform/linux/DisplayServerClock.h"

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <optional>

// Key presses and clicks of the whole desktop as XInput 2 raw events on the
// root window: they arrive without any grab and whoever has the focus, but
// name no window, so a click's target is the top-level window under the
// pointer, and a key goes to us only while one of our windows has the focus.
// Server time stamps are read on the monotonic clock (DisplayServerClock),
// checked through a property change on a window of our own, whose
// PropertyNotify carries the server's time: at start, and for a server on
// another clock again whenever the last reading is a minute old.
class XInputGlobalMonitor final : public GlobalInputMonitor, private QAbstractNativeEventFilter {
public:
    explicit XInputGlobalMonitor(X11Connection x11);
    ~XInputGlobalMonitor() override;

    void setHandler(std::function<void(const Event &)> handler) override;
    VelmoraClock::Instant instantOf(quint64 timestamp) const override;

private:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
    void requestCalibration();
    std::optional<Event> eventOf(const xcb_ge_generic_event_t &event);
    bool pointerIsOverOwnWindow() const;
    xcb_window_t topLevelOf(xcb_window_t window) const;

    X11Connection m_x11;
    std::optional<quint8> m_inputOpcode;
    std::optional<xcb_keycode_t> m_escape;
    xcb_window_t m_clockWindow;
    xcb_atom_t m_clockAtom;
    DisplayServerClock m_serverClock;
    bool m_calibrating = false;
    VelmoraClock::Instant m_lastCalibration;
    std::function<void(const Event &)> m_handler;
    // Context of queued handler calls, so none runs after destruction.
    QObject m_dispatch;
};
