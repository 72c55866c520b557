/*
 * Sends synthetic key events through XTest and reads the held modifiers from a pointer query on
 * the root window. postCommand and tapControl load the current keymap and look up keycodes for the
 * keysyms they need. They then send nested press and release pairs and flush them. If the keymap
 * or a keysym is missing, they send nothing.
 */
#include "platform/linux/x11/XTestKeyboard.h"

#include "platform/linux/x11/X11Keymap.h"

#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <cstdlib>

XTestKeyboard::XTestKeyboard(X11Connection x11) : m_x11(x11) {}

bool XTestKeyboard::isAvailable() const
{
    // A null reply and an extension reported as absent both count as unavailable.
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(m_x11.connection(), &xcb_test_id);
    return extension && extension->present;
}

Qt::KeyboardModifiers XTestKeyboard::heldModifiers() const
{
    xcb_connection_t *connection = m_x11.connection();
    xcb_query_pointer_reply_t *reply =
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, m_x11.root()), nullptr);
    if (!reply)
        return Qt::NoModifier;
    // The mask is copied out before the reply is freed.
    const quint16 mask = reply->mask;
    std::free(reply);
    Qt::KeyboardModifiers held;
    held.setFlag(Qt::ShiftModifier, mask & XCB_MOD_MASK_SHIFT);
    held.setFlag(Qt::ControlModifier, mask & XCB_MOD_MASK_CONTROL);
    // Only Mod1 is read as Alt and Mod4 as Meta; any other modifier bits are ignored.
    held.setFlag(Qt::AltModifier, mask & XCB_MOD_MASK_1);
    held.setFlag(Qt::MetaModifier, mask & XCB_MOD_MASK_4);
    return held;
}

void XTestKeyboard::sendKey(xcb_keycode_t keycode, bool press)
{
    // A key event needs no window, position or device, so those arguments are left empty.
    xcb_test_fake_input(m_x11.connection(), press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME,
                        XCB_NONE, 0, 0, 0);
}

void XTestKeyboard::postCommand(CommandKey key)
{
    // The keymap is read each time: the user may have switched layouts.
    const std::optional<X11Keymap> keymap = X11Keymap::load(m_x11);
    if (!keymap)
        return;
    const auto control = keymap->keycodeTyping(XKB_KEY_Control_L);
    const auto letter = keymap->keycodeTyping(key == CommandKey::copy ? XKB_KEY_c : XKB_KEY_v);
    if (!control || !letter)
        return;
    // Control goes down first and comes up last, so it is held during both the letter's press and
    // its release.
    sendKey(*control, true);
    sendKey(*letter, true);
    sendKey(*letter, false);
    sendKey(*control, false);
    // Without the flush, the fake events could stay in the client's buffer until some later
    // request.
    xcb_flush(m_x11.connection());
}

void XTestKeyboard::tapControl()
{
    const std::optional<X11Keymap> keymap = X11Keymap::load(m_x11);
    const auto control = keymap ? keymap->keycodeTyping(XKB_KEY_Control_L) : std::nullopt;
    if (!control)
        return;
    sendKey(*control, true);
    sendKey(*control, false);
    xcb_flush(m_x11.connection());
}
