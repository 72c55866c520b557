#pragma once

#include "platform/HotkeyService.h"

// Hot keys in a Wayland session whose desktop offers no global shortcuts:
// the compositor grants a client no keys of other windows, so every
// registration is refused and the user binds Velmora's trigger commands in
// the desktop's own keyboard settings.
class WaylandHotkeyService final : public HotkeyService {
public:
    bool isAvailable() const override { return false; }
    bool registerHotkey(int, const HotkeyPurpose &, QChar, Qt::KeyboardModifiers) override { return false; }
    void unregisterHotkey(int) override {}
    void setPressHandler(std::function<void(int id)>) override {}
};
