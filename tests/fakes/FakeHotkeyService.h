/*
 * System-wide hotkeys held in memory: registration succeeds only while available is set and the
 * combination is not in taken, and press() lets a test fire a registered id into the handler.
 */
#pragma once

#include "platform/HotkeyService.h"

#include <map>
#include <set>
#include <utility>

class FakeHotkeyService final : public HotkeyService {
public:
    struct Combination {
        QChar key;
        Qt::KeyboardModifiers modifiers;
        // Orders by key code and then by modifier bits, which lets Combination be kept in a
        // std::set.
        friend auto operator<=>(const Combination &a, const Combination &b)
        {
            return std::pair(a.key.unicode(), a.modifiers.toInt()) <=> std::pair(b.key.unicode(), b.modifiers.toInt());
        }
        friend bool operator==(const Combination &, const Combination &) = default;
    };
    // False: a session that grants no system-wide keys, refusing everything.
    bool available = true;
    // Combinations another client holds.
    std::set<Combination> taken;
    std::map<int, Combination> registered;
    std::function<void(int)> handler;

    bool isAvailable() const override { return available; }
    bool registerHotkey(int id, const HotkeyPurpose &, QChar key, Qt::KeyboardModifiers modifiers) override
    {
        const Combination combination{key, modifiers};
        if (!available || taken.contains(combination))
            return false;
        // Registering an id again replaces its combination, and two ids may hold the same one,
        // since only taken is checked.
        registered[id] = combination;
        return true;
    }
    void unregisterHotkey(int id) override { registered.erase(id); }
    void setPressHandler(std::function<void(int)> pressHandler) override { handler = std::move(pressHandler); }
    void press(int id)
    {
        // Pressing an id that is not registered, or pressing before a handler is set, does
        // nothing.
        if (handler && registered.contains(id))
            handler(id);
    }
};
