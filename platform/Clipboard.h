#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>
#include <vector>

// One clipboard item: its data in every format it offers.
using ClipboardItem = std::map<QString, QByteArray>;

namespace ClipboardFormat {
// UTF-8 plain text; back ends offer it under every text target of the system.
inline const QString plainText = QStringLiteral("text/plain");
// The marker Velmora writes while it waits for a copy.
inline const QString marker = QStringLiteral("application/x-velmora-clipboard-marker");
// With the value "secret", clipboard managers keep the content out of their
// history. Every transient content Velmora writes carries it.
inline const QString passwordManagerHint = QStringLiteral("x-kde-passwordManagerHint");
} // namespace ClipboardFormat

// The desktop's clipboard (on X11 the CLIPBOARD selection).
class Clipboard {
public:
    virtual ~Clipboard() = default;

    // Moves on every change of contents or owner, by anybody. A write through
    // this interface is counted before write() returns.
    virtual quint64 changeCount() const = 0;
    // Every item with the data of every format it can deliver; empty when the
    // clipboard is empty.
    virtual std::vector<ClipboardItem> items() const = 0;
    // The plain text of the contents, when they have any.
    virtual std::optional<QString> plainText() const = 0;
    // Replaces the contents with exactly these items; no items clears it.
    virtual void write(const std::vector<ClipboardItem> &items) = 0;
    // How many times other applications have taken the data of contents
    // this process wrote, counted from any start; none where the desktop
    // does not tell.
    virtual std::optional<quint64> deliveries() const { return std::nullopt; }
    // Asks the desktop's clipboard manager, where one runs, to take a copy
    // of the contents this process owns, so that they outlive the process
    // however it ends. Returns at once; the manager fetches the data while
    // the event loop runs.
    virtual void handToManager() {}
    // While true the manager is still fetching what was handed to it; a
    // write meanwhile would be saved in the contents' place.
    virtual bool isHandingOver() const { return false; }
};
