/*
 * Extends Qt's clipboard on X11 in two ways: it counts the data requests other clients make for
 * CLIPBOARD, and it hands owned contents to the clipboard manager. The constructor interns the
 * atoms and creates an input-only window on the root to act as requestor. It then installs a
 * native event filter. The filter counts selection requests and clears the hand-over when the
 * manager's SelectionNotify reaches that window. handToManager() starts the timer that
 * isHandingOver() reads.
 */
#include "platform/linux/x11/X11Clipboard.h"

#include "platform/linux/x11/XcbEvent.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

#include <memory>

namespace {

// A manager that has not answered by then never will.
constexpr qint64 longestHandOverMs = 2000;

} // namespace

X11Clipboard::X11Clipboard(const X11Connection &x11)
    : m_clipboard(x11.atom("CLIPBOARD")), m_targets(x11.atom("TARGETS")), m_timestamp(x11.atom("TIMESTAMP")),
      m_manager(x11.atom("CLIPBOARD_MANAGER")), m_saveTargets(x11.atom("SAVE_TARGETS")),
      m_saveProperty(x11.atom("VELMORA_SAVE_TARGETS")), m_requestor(xcb_generate_id(x11.connection())),
      m_connection(x11.connection())
{
    // A 1x1 input-only window that is never mapped. It only gives the conversion a requestor and a
    // property to name.
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_requestor, x11.root(), 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_flush(m_connection);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11Clipboard::~X11Clipboard()
{
    // This object may be destroyed after the application, so the filter is removed only while the
    // application still exists.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    xcb_destroy_window(m_connection, m_requestor);
    xcb_flush(m_connection);
}

void X11Clipboard::handToManager()
{
    // Only contents this process owns are worth saving.
    if (!QGuiApplication::clipboard()->ownsClipboard())
        return;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> manager(
        xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_manager), nullptr),
        &std::free);
    // No reply or no owner means no manager runs. No timer is started then, so isHandingOver()
    // stays false.
    if (!manager || manager->owner == XCB_NONE)
        return;
    // No list of targets in the property: the manager saves every one.
    xcb_delete_property(m_connection, m_requestor, m_saveProperty);
    xcb_convert_selection(m_connection, m_requestor, m_manager, m_saveTargets, m_saveProperty, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
    // emplace replaces an earlier timer, so a second hand-over starts the 2000 ms again from zero.
    m_handingOver.emplace().start();
}

bool X11Clipboard::isHandingOver() const
{
    // After a call with no answer, this reads true at 1500 ms and false at 2500 ms, although the
    // timer is still set.
    return m_handingOver && !m_handingOver->hasExpired(longestHandOverMs);
}

bool X11Clipboard::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    // Qt answers the request right after the filters have seen it.
    const auto *request = xcbEventOf<xcb_selection_request_event_t>(eventType, message, XCB_SELECTION_REQUEST);
    // Each request for real data counts, including repeats. Queries for TARGETS or TIMESTAMP do
    // not.
    if (request && request->selection == m_clipboard && request->target != m_targets &&
        request->target != m_timestamp)
        ++m_deliveries;
    // Managers take the clipboard over before they answer.
    const auto *answer = xcbEventOf<xcb_selection_notify_event_t>(eventType, message, XCB_SELECTION_NOTIFY);
    if (answer && answer->requestor == m_requestor) {
        m_handingOver.reset();
        // Returning true keeps Qt from handling a notify for a conversion it never requested.
        return true;
    }
    return false;
}
