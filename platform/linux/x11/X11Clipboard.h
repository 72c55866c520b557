#pragma once

#include "platform/linux/QtClipboard.h"
#include "platform/linux/x11/X11Connection.h"

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>

#include <optional>

// The CLIPBOARD selection on an X server: QtClipboard, which tells besides
// when another client has taken the data of contents this process owns, and
// hands its contents to the clipboard manager (CLIPBOARD_MANAGER,
// SAVE_TARGETS) as soon as they are the user's again.
class X11Clipboard final : public QtClipboard, private QAbstractNativeEventFilter {
public:
    explicit X11Clipboard(const X11Connection &x11);
    ~X11Clipboard() override;

    std::optional<quint64> deliveries() const override { return m_deliveries; }
    void handToManager() override;
    bool isHandingOver() const override;

private:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    xcb_atom_t m_clipboard;
    // Requests that only ask what the contents offer.
    xcb_atom_t m_targets;
    xcb_atom_t m_timestamp;
    xcb_atom_t m_manager;
    xcb_atom_t m_saveTargets;
    xcb_atom_t m_saveProperty;
    // The window that asks the manager; managers that wait for the asker to
    // go away before they take the clipboard over see it go with us.
    xcb_window_t m_requestor;
    xcb_connection_t *m_connection;
    quint64 m_deliveries = 0;
    // Since the last hand-over the manager has not answered yet.
    std::optional<QElapsedTimer> m_handingOver;
};
