/*
 * Answers whether a compositing manager runs, and marks windows to show on every workspace through
 * EWMH. isCompositing checks whether any client owns the compositor selection atom interned at
 * construction. showOnAllWorkspaces both sets _NET_WM_DESKTOP directly and sends client messages
 * to the root, which covers windows before and after the manager maps them. The pointer and
 * input-region calls pass through to Qt and to a shared helper.
 */
#include "platform/linux/x11/X11WindowSystem.h"

#include "platform/linux/WindowInputRegion.h"

#include <QCursor>

#include <cstdlib>
#include <memory>

namespace {

// The EWMH desktop value that means every desktop.
constexpr quint32 allDesktops = 0xFFFFFFFF;
// The _NET_WM_STATE action that adds the listed states.
constexpr quint32 addState = 1;

} // namespace

// Only screen 0's compositor selection is interned and checked.
X11WindowSystem::X11WindowSystem(X11Connection x11)
    : m_x11(x11), m_compositorSelection(x11.atom("_NET_WM_CM_S0")), m_desktop(x11.atom("_NET_WM_DESKTOP")),
      m_state(x11.atom("_NET_WM_STATE")), m_sticky(x11.atom("_NET_WM_STATE_STICKY")),
      m_skipTaskbar(x11.atom("_NET_WM_STATE_SKIP_TASKBAR")), m_skipPager(x11.atom("_NET_WM_STATE_SKIP_PAGER"))
{
}

bool X11WindowSystem::isCompositing() const
{
    xcb_connection_t *connection = m_x11.connection();
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, m_compositorSelection), nullptr),
        &std::free);
    // A failed request counts as not compositing.
    return reply && reply->owner != XCB_NONE;
}

void X11WindowSystem::showOnAllWorkspaces(quintptr window)
{
    xcb_connection_t *connection = m_x11.connection();
    const auto id = xcb_window_t(window);
    // Read by the window manager when the window is mapped...
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, m_desktop, XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    // ...and asked for while it is: the manager owns these once it is mapped.
    const auto request = [&](xcb_atom_t type, quint32 first, quint32 second, quint32 third) {
        // Zero-initialised, so unused fields and data words go out as zero.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id;
        event.type = type;
        event.data.data32[0] = first;
        event.data.data32[1] = second;
        event.data.data32[2] = third;
        event.data.data32[3] = 2; // source: a pager-like tool
        // Sent to the root with the substructure masks so that the window manager, which redirects
        // there, receives it.
        xcb_send_event(connection, 0, m_x11.root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
    };
    // Asks for every desktop; the second word again names a pager-like source.
    request(m_desktop, allDesktops, 2, 0);
    // One message carries at most two states, so sticky and skip-taskbar go together and
    // skip-pager goes alone.
    request(m_state, addState, m_sticky, m_skipTaskbar);
    request(m_state, addState, m_skipPager, 0);
    xcb_flush(connection);
}

std::optional<QPointF> X11WindowSystem::pointerPosition() const
{
    return QPointF(QCursor::pos());
}

void X11WindowSystem::setInputRegion(QWindow &window, QRect region)
{
    setWindowInputRegion(window, region);
}
