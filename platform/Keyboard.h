#pragma once

#include <Qt>

// The edit commands Velmora makes another application perform.
enum class CommandKey {
    copy,  // the key that types "c"
    paste, // the key that types "v"
};

// Synthetic key input and the modifiers the user holds right now.
class Keyboard {
public:
    virtual ~Keyboard() = default;

    // Shift, Control, Alt and Meta (Super) as currently held on any device.
    virtual Qt::KeyboardModifiers heldModifiers() const = 0;
    // Whether posted commands reach the focused application (not on a
    // Wayland session without synthetic input).
    virtual bool canPostCommands() const = 0;
    // Posts key down and key up of Control plus the command's key to the
    // focused application, no pause in between.
    virtual void postCommand(CommandKey key) = 0;
};
