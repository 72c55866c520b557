/*
 * Wraps Qt's own xcb connection with blocking helpers: atom interning, capped property reads, and
 * event selection on the root that only ever adds to what is selected, both core and XInput 2 raw.
 * Each helper sends its request and waits for the reply at once, so every call is a round trip to
 * the server. Replies are freed through XcbReply. Failures come back as empty or absent results.
 * fromApplication() is the exception: it throws when Qt has no xcb connection.
 */
#include "platform/linux/x11/X11Connection.h"

#include <QGuiApplication>

#include <xcb/xinput.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

// xcb allocates replies with malloc, so they are released with free.
struct FreeDeleter {
    void operator()(void *pointer) const { std::free(pointer); }
};
template <class T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

} // namespace

X11Connection X11Connection::fromApplication()
{
    // Without a QGuiApplication, or on a platform other than xcb, there is no native interface and
    // the exception follows.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        throw std::runtime_error("Velmora needs an X11 session (the xcb platform of Qt)");
    xcb_connection_t *connection = x11->connection();
    // Only the root of the first screen is kept.
    return X11Connection(connection, xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root);
}

xcb_atom_t X11Connection::atom(const char *name) const
{
    // only_if_exists is 0, so the server creates a missing atom. XCB_ATOM_NONE comes back only
    // when no reply arrives.
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::vector<quint32> X11Connection::cardinalListProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const
{
    // Reads from offset 0, at most 4096 four-byte units, without deleting the property. A longer
    // value is cut short.
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, property, type, 0, 4096), nullptr));
    // A missing property, or one of another type or format, gives an empty list.
    if (!reply || reply->format != 32 || reply->type != type)
        return {};
    const auto *values = static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
    // The value length counts bytes, so 12 bytes give three values.
    return std::vector<quint32>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

std::optional<quint32> X11Connection::cardinalProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const
{
    const std::vector<quint32> values = cardinalListProperty(window, property, type);
    if (values.empty())
        return std::nullopt;
    return values.front();
}

QByteArray X11Connection::byteProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const
{
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, property, type, 0, 4096), nullptr));
    // Only 8-bit data is returned, as raw bytes. Any other format gives an empty array.
    if (!reply || reply->format != 8)
        return {};
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

void X11Connection::selectRootEvents(quint32 mask) const
{
    XcbReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, m_root), nullptr));
    // When the attributes cannot be read the current mask counts as 0, and only `mask` is set.
    // With PropertyChange already selected, asking for PropertyChange returns early. Asking for
    // StructureNotify keeps PropertyChange and adds StructureNotify.
    const quint32 current = attributes ? attributes->your_event_mask : 0;
    if ((current & mask) == mask)
        return;
    const quint32 value = current | mask;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &value);
    // Flushed so the selection reaches the server before the caller waits for the events it
    // selects.
    xcb_flush(m_connection);
}

std::optional<quint8> X11Connection::selectRawInputEvents(quint16 device, quint32 mask) const
{
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(m_connection, &xcb_input_id);
    if (!extension || !extension->present)
        return std::nullopt;
    // Raw events need XInput 2; the server answers with what it has.
    XcbReply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(m_connection, xcb_input_xi_query_version(m_connection, 2, 2), nullptr));
    // The server answers with the highest version it has up to 2.2. Anything below 2 has no raw
    // events.
    if (!version || version->major_version < 2)
        return std::nullopt;
    // A selection replaces the device's whole mask, which others of this
    // client (Qt among them) may have set already.
    std::vector<quint32> words{mask};
    XcbReply<xcb_input_xi_get_selected_events_reply_t> selected(xcb_input_xi_get_selected_events_reply(
        m_connection, xcb_input_xi_get_selected_events(m_connection, m_root), nullptr));
    // If the current selection cannot be read, only the new mask is sent.
    if (selected) {
        for (xcb_input_event_mask_iterator_t entry = xcb_input_xi_get_selected_events_masks_iterator(selected.get());
             entry.rem; xcb_input_event_mask_next(&entry)) {
            // Masks of other ids, including the other "all" id, stay as they are, because the
            // request names this device alone.
            if (entry.data->deviceid != device)
                continue;
            const quint32 *current = xcb_input_event_mask_mask(entry.data);
            const size_t length = size_t(xcb_input_event_mask_mask_length(entry.data));
            // The result is as long as the longer mask: a one-word `mask` against a current
            // three-word mask gives three words, with only the first combined.
            words.resize(std::max(words.size(), length));
            for (size_t i = 0; i < length; ++i)
                words[i] |= current[i];
        }
    }
    // The request's entry: the header (one word), then the mask's words.
    std::vector<quint32> entry(1 + words.size());
    // The header is one word holding the device id and the mask length in words.
    const xcb_input_event_mask_t head{device, quint16(words.size())};
    std::memcpy(entry.data(), &head, sizeof head);
    std::memcpy(entry.data() + 1, words.data(), words.size() * sizeof(quint32));
    // One entry is sent: the header followed at once by its mask words, which the xcb struct has
    // no room for.
    xcb_input_xi_select_events(m_connection, m_root, 1, reinterpret_cast<const xcb_input_event_mask_t *>(entry.data()));
    xcb_flush(m_connection);
    // Callers match this opcode against the extension field of generic events.
    return extension->major_opcode;
}
