#pragma once

#include "platform/Keyboard.h"

// The keyboard as a Wayland client sees it: the compositor shows it neither
// the keys held for other windows nor lets it type into them, so the
// selection is read and replaced through accessibility alone.
class WaylandKeyboard final : public Keyboard {
public:
    Qt::KeyboardModifiers heldModifiers() const override { return {}; }
    bool canPostCommands() const override { return false; }
    void postCommand(CommandKey) override {}
};
