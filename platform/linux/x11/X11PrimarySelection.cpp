/*
 * Tracks who owns the X PRIMARY selection and how much input has happened since it last changed,
 * so that the owning process is reported only while the selection is fresh. The constructor
 * subscribes to XFixes owner changes on the root, reads the current owner, records the keycodes
 * bound to modifiers, and asks XInput 2 for raw key and button presses. The native event filter
 * then resets the counter on each owner change and raises it on each non-modifier key or non-wheel
 * click. freshOwner maps the owner window to a local process id through the X-Resource extension,
 * and text reads the selection through Qt.
 */
#include "platform/linux/x11/X11PrimarySelection.h"

#include "platform/linux/QtClipboard.h"
#include "platform/linux/x11/XcbEvent.h"

#include <QCoreApplication>

#include <xcb/res.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <memory>

namespace {

// Frees xcb replies, which are malloc'd, when the holder leaves scope.
template <class T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

// The wheel's buttons scroll and leave a selection alone.
bool isWheel(quint32 button)
{
    // X reports the wheel as buttons 4 to 7, vertical and horizontal.
    return button >= 4 && button <= 7;
}

} // namespace

X11PrimarySelection::X11PrimarySelection(X11Connection x11) : m_x11(x11)
{
    xcb_connection_t *connection = m_x11.connection();
    const xcb_query_extension_reply_t *fixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (fixes && fixes->present) {
        // Selection events arrive only after the client has negotiated an XFixes version; without
        // a reply m_fixesEvent stays empty and freshOwner always returns nothing.
        XcbReply<xcb_xfixes_query_version_reply_t> version(
            xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 1, 0), nullptr),
            &std::free);
        if (version) {
            // Extension events are numbered from this base, so selection notify is this base plus
            // its offset.
            m_fixesEvent = fixes->first_event;
            xcb_xfixes_select_selection_input(connection, m_x11.root(), XCB_ATOM_PRIMARY,
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        }
    }
    // Starts from the current owner, which m_inputsSinceChange = 2 keeps from counting as fresh
    // until the next change.
    XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, XCB_ATOM_PRIMARY), nullptr),
        &std::free);
    if (owner)
        m_owner = owner->owner;

    XcbReply<xcb_get_modifier_mapping_reply_t> modifiers(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr), &std::free);
    if (modifiers) {
        // The list holds eight rows of keycodes, and zero entries in them are left out.
        const xcb_keycode_t *keys = xcb_get_modifier_mapping_keycodes(modifiers.get());
        for (int i = 0; i < xcb_get_modifier_mapping_keycodes_length(modifiers.get()); ++i) {
            if (keys[i] != 0)
                m_modifierKeys.insert(keys[i]);
        }
    }
    // When this is empty, no input is counted and freshOwner reports nothing.
    m_inputOpcode = m_x11.selectRawInputEvents(XCB_INPUT_DEVICE_ALL_MASTER, XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS |
                                                                               XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS);
    // Sends the selection and input requests now rather than at the next flush.
    xcb_flush(connection);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11PrimarySelection::~X11PrimarySelection()
{
    // The application may already be gone during shutdown.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

std::optional<qint64> X11PrimarySelection::freshOwner() const
{
    // Without either extension nothing tells when the selection was made.
    if (!m_fixesEvent || !m_inputOpcode || m_owner == XCB_NONE || m_inputsSinceChange > 1)
        return std::nullopt;
    // Example: after an owner change and one typed letter, the count is 1 and the lookup goes
    // ahead; a second letter or any click makes it 2, and nothing is reported.
    xcb_connection_t *connection = m_x11.connection();
    // Asks only for the local process id of the client that created the owner window.
    xcb_res_client_id_spec_t spec{m_owner, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    XcbReply<xcb_res_query_client_ids_reply_t> ids(
        xcb_res_query_client_ids_reply(connection, xcb_res_query_client_ids(connection, 1, &spec), nullptr),
        &std::free);
    if (!ids)
        return std::nullopt;
    for (xcb_res_client_id_value_iterator_t id = xcb_res_query_client_ids_ids_iterator(ids.get()); id.rem;
         xcb_res_client_id_value_next(&id)) {
        // Only a 4-byte value flagged as a local process id is read; clients without one yield
        // nothing.
        if ((id.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) && id.data->length == 4)
            return qint64(*xcb_res_client_id_value_value(id.data));
    }
    return std::nullopt;
}

std::optional<QString> X11PrimarySelection::text()
{
    // Read through Qt's clipboard, apart from the freshness tracking.
    return QtClipboard::plainText(QClipboard::Selection);
}

bool X11PrimarySelection::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks events sent by another client, so it is masked off and such events match
    // too.
    const quint8 type = event->response_type & 0x7f;
    if (m_fixesEvent && type == *m_fixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
        const auto *notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event);
        // Only PRIMARY changes on our root reset the counter; when the owner window is destroyed
        // or its client closes, the owner becomes none, which freshOwner treats as no owner.
        if (notify->selection == XCB_ATOM_PRIMARY && notify->window == m_x11.root()) {
            m_owner = notify->owner;
            m_inputsSinceChange = 0;
        }
        // Returning false lets Qt and other filters still see every event.
        return false;
    }
    if (type != XCB_GE_GENERIC || !m_inputOpcode)
        return false;
    const auto *generic = reinterpret_cast<const xcb_ge_generic_event_t *>(event);
    // Generic events of all extensions share one type and are told apart by opcode.
    if (generic->extension != *m_inputOpcode)
        return false;
    if (generic->event_type == XCB_INPUT_RAW_KEY_PRESS) {
        const auto *key = reinterpret_cast<const xcb_input_raw_key_press_event_t *>(event);
        // Modifier keys alone do not count, so holding a shortcut's modifiers does not age the
        // selection.
        if (!m_modifierKeys.contains(xcb_keycode_t(key->detail)))
            ++m_inputsSinceChange;
    } else if (generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS) {
        const auto *button = reinterpret_cast<const xcb_input_raw_button_press_event_t *>(event);
        if (!isWheel(button->detail))
            ++m_inputsSinceChange;
    }
    return false;
}
