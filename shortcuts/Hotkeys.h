#pragma once

#include "state/Command.h"
#include "state/ShortcutStyle.h"

#include <functional>
#include <vector>

class HotkeyService;

// The three system-wide shortcuts of the chosen style: translate (id 1),
// translate and replace (id 2), proofread (id 3). Main thread only.
class Hotkeys {
public:
    // Installs the press handler; nothing is registered yet.
    explicit Hotkeys(HotkeyService &service);
    Hotkeys(const Hotkeys &) = delete;
    Hotkeys &operator=(const Hotkeys &) = delete;

    // Receives read, replace or proofread for each press.
    std::function<void(Command)> onCommand;

    // Whether the session grants system-wide keys at all.
    bool sessionOffersShortcuts() const;
    // Whether the proofreading shortcut is registered.
    bool proofreadingAvailable() const { return m_proofreadingAvailable; }
    // Ids of the registrations of the last registerStyle, in order.
    const std::vector<int> &references() const { return m_references; }

    // Replaces every registration by those of `style`. True when both
    // translation shortcuts are registered; when either is refused, nothing
    // stays registered. A refused proofreading shortcut only clears
    // proofreadingAvailable.
    bool registerStyle(ShortcutStyle style);
    void unregister();
    // unregister(), then removes the press handler. The registry is not used
    // again afterwards.
    void shutdown();

    // Hands the command of a pressed hot key to onCommand; false for an id
    // that is not one of the three.
    bool dispatch(int id);

private:
    bool registerOne(int id, ShortcutStyle style);

    HotkeyService &m_service;
    std::vector<int> m_references;
    bool m_proofreadingAvailable = false;
};
