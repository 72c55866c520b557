#pragma once

#include "platform/linux/QtClipboard.h"
#include "platform/linux/x11/X11Connection.h"

#include <QAbstractNativeEventFilter>

// The CLIPBOARD selection on an X server: QtClipboard, which tells besides
// when another client has taken the data of contents this process owns.
class X11Clipboard final : public QtClipboard, private QAbstractNativeEventFilter {
public:
    explicit X11Clipboard(const X11Connection &x11);
    ~X11Clipboard() override;

    std::optional<quint64> deliveries() const override { return m_deliveries; }

private:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    xcb_atom_t m_clipboard;
    // Requests that only ask what the contents offer.
    xcb_atom_t m_targets;
    xcb_atom_t m_timestamp;
    quint64 m_deliveries = 0;
};
