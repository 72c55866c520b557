#pragma once

#include "platform/Clipboard.h"

#include <vector>

// A copy of the user's clipboard, taken before Velmora writes to it and put
// back afterwards.
class ClipboardSnapshot {
public:
    explicit ClipboardSnapshot(Clipboard &clipboard);

    const std::vector<ClipboardItem> &items() const { return m_items; }

    // Puts the saved contents back and hands them to the clipboard manager,
    // unless somebody has written to the clipboard since `changeCount`; an
    // empty snapshot leaves it empty.
    void restore(quint64 ifUnchangedSince) const;

private:
    Clipboard *m_clipboard;
    std::vector<ClipboardItem> m_items;
};
