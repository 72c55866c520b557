/*
 * Reads the X server's keyboard map through xkbcommon's X11 support and answers which keycode
 * types a given keysym, or which one sits at a US-layout letter position. load sets up the XKB
 * extension and finds the core keyboard device, then builds context, keymap and state in that
 * order, each needing the one before; any failure gives an empty result. The state supplies the
 * active layout, which keycodeTyping searches before the others. load also uses keycodeTyping to
 * find the Num Lock key and derive its modifier bit from the core modifier mapping. Keycodes above
 * 255 are never returned, because xcb_keycode_t holds one byte.
 */
#include "platform/linux/x11/X11Keymap.h"

#include <xkbcommon/xkbcommon-x11.h>

#include <cstdlib>

namespace {

// XKB names of the keys of the US layout's letter rows, which name physical
// positions independently of the layout in use.
const char *usLetterKeyName(QChar letter)
{
    // Indexed by the letter's offset from 'a', so the entries run in the alphabetical order of the
    // letters they stand for.
    static const char *const names[26] = {
        "AC01", "AB05", "AB03", "AC03", "AD03", "AC04", "AC05", "AC06", "AD08", "AC07", "AC08", "AC09", "AB07",
        "AB06", "AD09", "AD10", "AD01", "AD04", "AC02", "AD05", "AD07", "AB04", "AD02", "AB02", "AD06", "AB01",
    };
    const char16_t lower = letter.toLower().unicode();
    // Upper and lower case share an entry, and anything outside a to z gives null.
    return lower >= u'a' && lower <= u'z' ? names[lower - u'a'] : nullptr;
}

quint16 modifierMaskOfKey(xcb_connection_t *connection, xcb_keycode_t keycode)
{
    // The core modifier mapping lists keycodes_per_modifier keycodes for each of the eight real
    // modifiers, row by row.
    xcb_get_modifier_mapping_reply_t *reply =
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
    // A failed request reports no modifier, which load keeps as a keyboard without NumLock.
    if (!reply)
        return 0;
    const xcb_keycode_t *keycodes = xcb_get_modifier_mapping_keycodes(reply);
    quint16 mask = 0;
    // A key listed under several modifiers sets each of their bits; for example, a key found only
    // in row 4 gives 1 << 4 = 16.
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < reply->keycodes_per_modifier; ++i) {
            if (keycodes[modifier * reply->keycodes_per_modifier + i] == keycode)
                mask |= quint16(1u << modifier);
        }
    }
    // xcb replies are malloc'd and owned by the caller.
    std::free(reply);
    return mask;
}

} // namespace

std::optional<X11Keymap> X11Keymap::load(const X11Connection &x11)
{
    xcb_connection_t *connection = x11.connection();
    // The extension must be negotiated on this connection before a keymap can be fetched from it.
    if (!xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
        return std::nullopt;
    const int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
    if (device < 0)
        return std::nullopt;
    X11Keymap keymap;
    // Each handle gets its matching unref through the overloaded Deleter, and the shared_ptrs let
    // copies of X11Keymap share the handles.
    keymap.m_context.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS), Deleter());
    if (!keymap.m_context)
        return std::nullopt;
    keymap.m_keymap.reset(xkb_x11_keymap_new_from_device(keymap.m_context.get(), connection, device,
                                                         XKB_KEYMAP_COMPILE_NO_FLAGS),
                          Deleter());
    if (!keymap.m_keymap)
        return std::nullopt;
    keymap.m_state.reset(xkb_x11_state_new_from_device(keymap.m_keymap.get(), connection, device), Deleter());
    if (!keymap.m_state)
        return std::nullopt;
    // Done last because keycodeTyping needs both keymap and state; the mask stays 0 when no key
    // types Num_Lock.
    if (auto numLock = keymap.keycodeTyping(XKB_KEY_Num_Lock))
        keymap.m_numLockMask = modifierMaskOfKey(connection, *numLock);
    return keymap;
}

std::optional<xcb_keycode_t> X11Keymap::keycodeInLayout(xkb_keysym_t keysym, xkb_layout_index_t layout) const
{
    xkb_keymap *keymap = m_keymap.get();
    // Keycodes are scanned upward, so the lowest matching keycode wins.
    for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= xkb_keymap_max_keycode(keymap); ++key) {
        // Keys with fewer layouts than the requested index have no symbols there.
        if (layout >= xkb_keymap_num_layouts_for_key(keymap, key))
            continue;
        const xkb_keysym_t *symbols = nullptr;
        // Only level 0, the symbol typed without modifiers, is compared.
        const int count = xkb_keymap_key_get_syms_by_level(keymap, key, layout, 0, &symbols);
        for (int i = 0; i < count; ++i) {
            // A match above 255 does not fit a core keycode, so the scan goes on.
            if (symbols[i] == keysym && key <= 255)
                return xcb_keycode_t(key);
        }
    }
    return std::nullopt;
}

std::optional<xcb_keycode_t> X11Keymap::keycodeTyping(xkb_keysym_t keysym) const
{
    // The effective layout includes latched and locked groups, so the layout the user last
    // switched to is searched first.
    const xkb_layout_index_t active = xkb_state_serialize_layout(m_state.get(), XKB_STATE_LAYOUT_EFFECTIVE);
    if (auto key = keycodeInLayout(keysym, active))
        return key;
    // Falls back to the other layouts in index order, skipping the one already searched.
    for (xkb_layout_index_t layout = 0; layout < xkb_keymap_num_layouts(m_keymap.get()); ++layout) {
        if (layout == active)
            continue;
        if (auto key = keycodeInLayout(keysym, layout))
            return key;
    }
    return std::nullopt;
}

std::optional<xcb_keycode_t> X11Keymap::usLayoutKeycode(QChar letter) const
{
    const char *name = usLetterKeyName(letter);
    if (!name)
        return std::nullopt;
    const xkb_keycode_t key = xkb_keymap_key_by_name(m_keymap.get(), name);
    // An unknown key name, or a keycode too large for the core protocol, gives no result.
    if (key == XKB_KEYCODE_INVALID || key > 255)
        return std::nullopt;
    return xcb_keycode_t(key);
}
