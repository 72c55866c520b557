#pragma once

#include "platform/HotkeyService.h"
#include "platform/linux/x11/X11Connection.h"

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <map>
#include <optional>
#include <vector>

class XTestKeyboard;

// Hot keys as passive key grabs on the root window. A grab another client
// already holds is refused by the server (BadAccess), which is how a taken
// combination is detected. A held key runs its hot key once: X repeats it as
// further presses, which count only after the key was let go, as XInput's
// raw key releases tell (they come whoever holds the keyboard, and not for
// repeats).
class X11HotkeyService final : public HotkeyService, private QAbstractNativeEventFilter {
public:
    X11HotkeyService(X11Connection x11, XTestKeyboard &keyboard);
    ~X11HotkeyService() override;

    bool isAvailable() const override { return true; }
    bool registerHotkey(int id, const HotkeyPurpose &purpose, QChar key, Qt::KeyboardModifiers modifiers) override;
    void unregisterHotkey(int id) override;
    void setPressHandler(std::function<void(int id)> handler) override;

private:
    struct Grab {
        xcb_keycode_t keycode;
        quint16 modifiers;
        // The lock-key combinations grabbed along with it.
        std::vector<quint16> lockVariants;
    };

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
    bool releasesHeldKey(const QByteArray &eventType, void *message) const;
    void ungrab(const Grab &grab);

    X11Connection m_x11;
    XTestKeyboard &m_keyboard;
    std::map<int, Grab> m_grabs;
    // XInput's opcode; without XInput 2 no release is seen and every press runs.
    std::optional<quint8> m_inputOpcode;
    // The key whose press ran a hot key, until its release.
    std::optional<xcb_keycode_t> m_heldKey;
    std::function<void(int id)> m_handler;
    // Context of queued handler calls, so none runs after destruction.
    QObject m_dispatch;
};
