#pragma once

#include "platform/PrimarySelection.h"
#include "platform/linux/x11/X11Connection.h"

#include <QAbstractNativeEventFilter>

#include <optional>
#include <set>

// The PRIMARY selection of the X server. Its owner changes whenever the user
// selects something (XFixes tells every change); XInput's raw events tell
// every key press and click on the desktop, whoever receives them. The
// selection is fresh while at most one key that is not a modifier has been
// pressed and nothing clicked since its last change: a key that moves the
// caret or a click may have taken the selection away in the application
// (Qt and KDE applications keep owning it when their selection is gone).
// The owner window's process comes from the X-Resource extension, which
// knows the process of every local client.
class X11PrimarySelection final : public PrimarySelection, private QAbstractNativeEventFilter {
public:
    explicit X11PrimarySelection(X11Connection x11);
    ~X11PrimarySelection() override;

    std::optional<qint64> freshOwner() const override;
    std::optional<QString> text() override;

private:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    X11Connection m_x11;
    std::optional<quint8> m_fixesEvent;
    std::optional<quint8> m_inputOpcode;
    std::set<xcb_keycode_t> m_modifierKeys;
    xcb_window_t m_owner = XCB_NONE;
    // Key presses and clicks since the owner last changed; the selection
    // found at start counts as old.
    int m_inputsSinceChange = 2;
};
