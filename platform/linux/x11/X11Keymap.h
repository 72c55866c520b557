#pragma once

#include "platform/linux/x11/X11Connection.h"

#include <QChar>

#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <optional>

// The X server's current keyboard map, read fresh on load so layout switches
// are seen.
class X11Keymap {
public:
    // Empty when the server's keymap cannot be read.
    static std::optional<X11Keymap> load(const X11Connection &x11);

    // The key that types `keysym` in the active layout, else in any layout.
    std::optional<xcb_keycode_t> keycodeTyping(xkb_keysym_t keysym) const;
    // The physical key that types the Latin letter in the US layout, whatever
    // layout is active.
    std::optional<xcb_keycode_t> usLayoutKeycode(QChar letter) const;
    // The real modifier NumLock sets; 0 when the keyboard has none.
    quint16 numLockMask() const { return m_numLockMask; }

private:
    struct Deleter {
        void operator()(xkb_context *context) const { xkb_context_unref(context); }
        void operator()(xkb_keymap *keymap) const { xkb_keymap_unref(keymap); }
        void operator()(xkb_state *state) const { xkb_state_unref(state); }
    };

    X11Keymap() = default;
    std::optional<xcb_keycode_t> keycodeInLayout(xkb_keysym_t keysym, xkb_layout_index_t layout) const;

    std::shared_ptr<xkb_context> m_context;
    std::shared_ptr<xkb_keymap> m_keymap;
    std::shared_ptr<xkb_state> m_state;
    quint16 m_numLockMask = 0;
};
