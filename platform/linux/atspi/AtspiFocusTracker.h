#pragma once

#include "platform/linux/atspi/AtspiTree.h"

#include <map>

// Follows the keyboard focus across the desktop from
// object:state-changed:focused events. libatspi has no call that asks for the
// focus; GTK 3 never sends focus: events, so the state change is the one
// signal every toolkit sends. Events arrive through the GLib main context
// that Qt's event loop runs.
class AtspiFocusTracker {
public:
    explicit AtspiFocusTracker(qint64 ownProcessId);
    ~AtspiFocusTracker();
    AtspiFocusTracker(const AtspiFocusTracker &) = delete;
    AtspiFocusTracker &operator=(const AtspiFocusTracker &) = delete;

    // The element that gained the focus last, if it still has it.
    AccessiblePtr focused() const;
    // The element of the process that gained the focus last, whether or not
    // it still reports it; null when none did or it is no longer shown.
    AccessiblePtr lastFocusedIn(qint64 processId) const;
    // Searches the window for its focused element and remembers it: its gain
    // came before we listened (a field focused since its window opened) or
    // was never sent. Null when nothing there is focused.
    AccessiblePtr findIn(const AccessiblePtr &window, qint64 processId);
    // Searches the window only when the process's focused element is not
    // known yet, so repeated asks cost nothing.
    void learnFrom(const AccessiblePtr &window, qint64 processId);

private:
    void remember(const AccessiblePtr &element, qint64 processId);
    static void onEvent(AtspiEvent *event, void *tracker);
    void focusChanged(AtspiAccessible *source, bool gained);

    qint64 m_ownProcessId;
    GObjectPtr<AtspiEventListener> m_listener;
    AccessiblePtr m_focused;
    std::map<qint64, AccessiblePtr> m_lastFocused;
};
