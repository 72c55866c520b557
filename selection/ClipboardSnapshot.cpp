#include "ClipboardSnapshot.h"

ClipboardSnapshot::ClipboardSnapshot(Clipboard &clipboard) : m_clipboard(&clipboard), m_items(clipboard.items()) {}

void ClipboardSnapshot::restore(quint64 ifUnchangedSince) const
{
    if (m_clipboard->changeCount() != ifUnchangedSince)
        return;
    m_clipboard->write(m_items);
    // This process now serves the user's contents; they must not end with it.
    if (!m_items.empty())
        m_clipboard->handToManager();
}
