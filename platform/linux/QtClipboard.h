#pragma once

#include "platform/Clipboard.h"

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

private:
    quint64 m_changeCount = 0;
};
