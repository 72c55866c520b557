/*
 * Follows the active window that the window manager publishes on the root, and maps windows to
 * running applications by process id. The constructor subscribes to root property changes. The
 * filter reacts only to _NET_ACTIVE_WINDOW changes: it looks up that window's application,
 * remembers the window for its process and emits applicationActivated. activate picks the
 * remembered window of a process if the client list still holds it, else the first listed window
 * with that pid, and asks the manager to activate it with a client message.
 */
#include "platform/linux/x11/X11Workspace.h"

#include "platform/linux/x11/XcbEvent.h"

#include <QCoreApplication>

#include <algorithm>

X11Workspace::X11Workspace(X11Connection x11)
    : m_x11(x11),
      m_activeWindowAtom(x11.atom("_NET_ACTIVE_WINDOW")),
      m_processIdAtom(x11.atom("_NET_WM_PID")),
      m_clientListAtom(x11.atom("_NET_CLIENT_LIST"))
{
    // Without this root mask no PropertyNotify for the active window arrives, and
    // applicationActivated never fires.
    m_x11.selectRootEvents(XCB_EVENT_MASK_PROPERTY_CHANGE);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11Workspace::~X11Workspace()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

xcb_window_t X11Workspace::activeWindow() const
{
    // No active window, or an unreadable property, gives XCB_NONE.
    return m_x11.cardinalProperty(m_x11.root(), m_activeWindowAtom, XCB_ATOM_WINDOW).value_or(XCB_NONE);
}

std::optional<qint64> X11Workspace::windowProcessId(xcb_window_t window) const
{
    if (window == XCB_NONE)
        return std::nullopt;
    auto pid = m_x11.cardinalProperty(window, m_processIdAtom, XCB_ATOM_CARDINAL);
    // A pid of 0 is treated like a missing property.
    if (!pid || *pid == 0)
        return std::nullopt;
    return qint64(*pid);
}

std::optional<RunningApplication> X11Workspace::applicationOfWindow(xcb_window_t window) const
{
    const auto pid = windowProcessId(window);
    if (!pid)
        return std::nullopt;
    std::optional<RunningApplication> application = runningApplication(*pid);
    if (!application)
        return std::nullopt;
    // WM_CLASS holds instance and class names, each ending in a zero byte.
    const QList<QByteArray> names = m_x11.byteProperty(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
    // For example, WM_CLASS "editor\0Editor\0" splits into editor, Editor and an empty tail, and
    // Editor becomes the identifier; with fewer than two names, the identifier from
    // runningApplication stays.
    if (names.size() >= 2 && !names[1].isEmpty())
        application->identifier = QString::fromUtf8(names[1]);
    return application;
}

std::optional<RunningApplication> X11Workspace::frontmostApplication() const
{
    return applicationOfWindow(activeWindow());
}

xcb_window_t X11Workspace::windowOfProcess(qint64 processId) const
{
    const std::vector<quint32> windows = m_x11.cardinalListProperty(m_x11.root(), m_clientListAtom, XCB_ATOM_WINDOW);
    // The remembered window is used only while the client list still holds it, since closed
    // windows stay in the map.
    if (auto last = m_lastActiveWindows.find(processId); last != m_lastActiveWindows.end()) {
        if (std::find(windows.begin(), windows.end(), last->second) != windows.end())
            return last->second;
    }
    // Otherwise the first listed window whose pid matches, at the cost of one property read per
    // window.
    for (quint32 window : windows) {
        if (windowProcessId(window) == processId)
            return window;
    }
    return XCB_NONE;
}

bool X11Workspace::activate(const RunningApplication &application)
{
    const xcb_window_t window = windowOfProcess(application.processId);
    if (window == XCB_NONE)
        return false;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = m_activeWindowAtom;
    event.data.data32[0] = 2; // source: a pager-like tool acting for the user
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(m_x11.connection(), 0, m_x11.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(m_x11.connection());
    // True means only that the request was sent.
    return true;
}

bool X11Workspace::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    auto *property = xcbEventOf<xcb_property_notify_event_t>(eventType, message, XCB_PROPERTY_NOTIFY);
    // Only _NET_ACTIVE_WINDOW changes on the root matter; other events pass through untouched.
    if (!property || property->window != m_x11.root() || property->atom != m_activeWindowAtom)
        return false;
    const xcb_window_t window = activeWindow();
    // Windows without a known process, including XCB_NONE, emit nothing and are not remembered.
    if (auto application = applicationOfWindow(window)) {
        m_lastActiveWindows[application->processId] = window;
        emit applicationActivated(*application);
    }
    return false;
}
