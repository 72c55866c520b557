/*
 * Reports key and mouse-button presses anywhere on the desktop, timed on the local clock, leaving
 * out input aimed at this application's own windows. Raw XInput 2 presses from all master devices
 * reach the native event filter, which turns them into Events and hands them to the handler
 * through a queued call on m_dispatch. Server timestamps are converted by a clock model calibrated
 * from PropertyNotify events: an empty append to a property on a hidden input-only window makes
 * the server stamp its current time, which is paired with the local time on arrival. Calibration
 * is requested at construction, and again after incoming input once a minute has passed, when the
 * server's clock is not ours.
 */
#include "platform/linux/x11/XInputGlobalMonitor.h"

#include "platform/linux/x11/X11Keymap.h"
#include "platform/linux/x11/XcbEvent.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QWindow>

#include <xcb/xinput.h>

#include <cstdlib>
#include <memory>

namespace {

// X core button numbers for the left and right buttons.
constexpr xcb_button_t leftButton = 1;
constexpr xcb_button_t rightButton = 3;
// Seconds between recalibrations of a server whose clock differs from ours.
constexpr double calibrationAge = 60.0;

template <class T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

} // namespace

XInputGlobalMonitor::XInputGlobalMonitor(X11Connection x11)
    : m_x11(x11), m_clockWindow(xcb_generate_id(x11.connection())), m_clockAtom(x11.atom("_VELMORA_SERVER_TIME"))
{
    xcb_connection_t *connection = m_x11.connection();
    // Escape's keycode is looked up once, so later keymap changes go unseen; without a keymap no
    // key is marked as Escape.
    if (const std::optional<X11Keymap> keymap = X11Keymap::load(m_x11))
        m_escape = keymap->keycodeTyping(XKB_KEY_Escape);

    // When this is empty, no raw input is handled and only calibration events are processed.
    m_inputOpcode = m_x11.selectRawInputEvents(
        XCB_INPUT_DEVICE_ALL_MASTER, XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS);

    // Values follow the mask bits' order: override-redirect keeps the window manager from managing
    // the window, and property changes on it are selected.
    const quint32 values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
    // Input-only, one pixel at -1,-1, so it is never drawn; it exists only to receive its own
    // property changes.
    xcb_create_window(connection, 0, m_clockWindow, m_x11.root(), -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    // Installed before the first request so that its PropertyNotify is caught.
    QCoreApplication::instance()->installNativeEventFilter(this);
    requestCalibration();
}

XInputGlobalMonitor::~XInputGlobalMonitor()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    xcb_destroy_window(m_x11.connection(), m_clockWindow);
    xcb_flush(m_x11.connection());
}

void XInputGlobalMonitor::setHandler(std::function<void(const Event &)> handler)
{
    m_handler = std::move(handler);
}

VelmoraClock::Instant XInputGlobalMonitor::instantOf(quint64 timestamp) const
{
    // Raw event times are 32-bit server milliseconds, so wider values are truncated first.
    return m_serverClock.instantOf(quint32(timestamp));
}

void XInputGlobalMonitor::requestCalibration()
{
    // An empty append changes nothing but still stamps a PropertyNotify.
    m_calibrating = true;
    m_lastCalibration = VelmoraClock::Instant::now();
    xcb_change_property(m_x11.connection(), XCB_PROP_MODE_APPEND, m_clockWindow, m_clockAtom, XCB_ATOM_INTEGER, 32, 0,
                        nullptr);
    xcb_flush(m_x11.connection());
}

xcb_window_t XInputGlobalMonitor::topLevelOf(xcb_window_t window) const
{
    xcb_connection_t *connection = m_x11.connection();
    // Up to the child of the root: the window itself or its manager's frame.
    while (window != XCB_NONE) {
        XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr),
                                              &std::free);
        if (!tree)
            return XCB_NONE;
        if (tree->parent == tree->root)
            return window;
        window = tree->parent;
    }
    return XCB_NONE;
}

bool XInputGlobalMonitor::pointerIsOverOwnWindow() const
{
    xcb_connection_t *connection = m_x11.connection();
    XcbReply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, m_x11.root()), nullptr), &std::free);
    // pointer->child is the root's child under the pointer, which is compared with the top level
    // of each visible window of ours.
    if (!pointer || pointer->child == XCB_NONE)
        return false;
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        // Windows without a platform handle are skipped, so winId is never asked to create one.
        if (window->isVisible() && window->handle() && topLevelOf(xcb_window_t(window->winId())) == pointer->child)
            return true;
    }
    return false;
}

std::optional<GlobalInputMonitor::Event> XInputGlobalMonitor::eventOf(const xcb_ge_generic_event_t &event)
{
    if (event.event_type == XCB_INPUT_RAW_KEY_PRESS) {
        const auto &key = reinterpret_cast<const xcb_input_raw_key_press_event_t &>(event);
        // Keys go to the focused window; ours are seen by Qt.
        if (QGuiApplication::focusWindow())
            return std::nullopt;
        // Marked as Escape only when an Escape keycode was found and matches.
        return Event{Event::Kind::keyDown, m_escape && key.detail == *m_escape, m_serverClock.instantOf(key.time)};
    }
    if (event.event_type == XCB_INPUT_RAW_BUTTON_PRESS) {
        const auto &button = reinterpret_cast<const xcb_input_raw_button_press_event_t &>(event);
        // Left and right clicks only: not the middle button, not the wheel.
        if (button.detail != leftButton && button.detail != rightButton)
            return std::nullopt;
        // Clicks on our own windows reach Qt directly.
        if (pointerIsOverOwnWindow())
            return std::nullopt;
        return Event{Event::Kind::mouseDown, false, m_serverClock.instantOf(button.time)};
    }
    return std::nullopt;
}

bool XInputGlobalMonitor::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    // Property events on other windows pass on; the clock window's are consumed.
    if (auto *property = xcbEventOf<xcb_property_notify_event_t>(eventType, message, XCB_PROPERTY_NOTIFY)) {
        if (property->window != m_clockWindow)
            return false;
        // Pairs the server's stamp with our time on arrival.
        m_serverClock.calibrate(property->time, VelmoraClock::Instant::now());
        m_calibrating = false;
        return true;
    }
    auto *generic = xcbEventOf<xcb_ge_generic_event_t>(eventType, message, XCB_GE_GENERIC);
    // Only XInput's raw key and button presses go further; everything else goes on to other
    // filters.
    if (!generic || !m_inputOpcode || generic->extension != *m_inputOpcode ||
        (generic->event_type != XCB_INPUT_RAW_KEY_PRESS && generic->event_type != XCB_INPUT_RAW_BUTTON_PRESS))
        return false;
    // Converted before any recalibration request, so this event uses the current calibration.
    const std::optional<Event> observed = eventOf(*generic);
    // A remote server's clock drifts from ours: take readings as it goes.
    if (!m_calibrating && !m_serverClock.sharesOurClock() &&
        VelmoraClock::Instant::now().seconds - m_lastCalibration.seconds > calibrationAge)
        requestCalibration();
    if (observed) {
        // Answered from the event loop, outside the native event dispatch.
        QMetaObject::invokeMethod(
            &m_dispatch,
            [this, observed = *observed] {
                if (m_handler)
                    m_handler(observed);
            },
            Qt::QueuedConnection);
    }
    // Raw events are never consumed.
    return false;
}
