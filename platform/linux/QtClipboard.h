#pragma once

#include "platform/Clipboard.h"

#include <QClipboard>
#include <QObject>

// The X11 CLIPBOARD selection through QClipboard. All formats of the current
// contents are one item. Contents Velmora writes stay served by this process.
class QtClipboard : public QObject, public Clipboard {
public:
    QtClipboard();

    quint64 changeCount() const override { return m_changeCount; }
    std::vector<ClipboardItem> items() const override;
    std::optional<QString> plainText() const override;
    void write(const std::vector<ClipboardItem> &items) override;

    // The plain text the selection of this mode offers (on X11 the CLIPBOARD
    // or the PRIMARY selection).
    static std::optional<QString> plainText(QClipboard::Mode mode);

private:
    quint64 m_changeCount = 0;
};
