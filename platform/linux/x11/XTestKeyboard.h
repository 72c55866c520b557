#pragma once

#include "platform/Keyboard.h"
#include "platform/linux/x11/X11Connection.h"

// Synthetic keys through the XTest extension, and the held modifiers from the
// server's pointer state (which every keyboard feeds).
class XTestKeyboard final : public Keyboard {
public:
    explicit XTestKeyboard(X11Connection x11);

    bool isAvailable() const;
    Qt::KeyboardModifiers heldModifiers() const override;
    bool canPostCommands() const override { return isAvailable(); }
    void postCommand(CommandKey key) override;
    // Presses and releases Control alone.
    void tapControl();

private:
    void sendKey(xcb_keycode_t keycode, bool press);

    X11Connection m_x11;
};
