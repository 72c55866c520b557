#include "platform/linux/atspi/AtspiFocusTracker.h"

namespace {

const char *const focusEvent = "object:state-changed:focused";

// Menus take the focus only while they are used (GTK gives it to the menu of
// a pressed item and never takes it back).
bool isMenu(AtspiAccessible *element)
{
    switch (AtspiTree::role(element)) {
    case ATSPI_ROLE_MENU:
    case ATSPI_ROLE_MENU_BAR:
    case ATSPI_ROLE_MENU_ITEM:
    case ATSPI_ROLE_POPUP_MENU:
    case ATSPI_ROLE_CHECK_MENU_ITEM:
    case ATSPI_ROLE_RADIO_MENU_ITEM:
        return true;
    default:
        return false;
    }
}

} // namespace

AtspiFocusTracker::AtspiFocusTracker(qint64 ownProcessId)
    : m_ownProcessId(ownProcessId),
      m_listener(GObjectPtr<AtspiEventListener>::adopt(atspi_event_listener_new(&AtspiFocusTracker::onEvent, this, nullptr)))
{
    GError *error = nullptr;
    if (!atspi_event_listener_register(m_listener.get(), focusEvent, &error) && error)
        g_error_free(error);
}

AtspiFocusTracker::~AtspiFocusTracker()
{
    GError *error = nullptr;
    if (!atspi_event_listener_deregister(m_listener.get(), focusEvent, &error) && error)
        g_error_free(error);
}

void AtspiFocusTracker::onEvent(AtspiEvent *event, void *tracker)
{
    if (event->source)
        static_cast<AtspiFocusTracker *>(tracker)->focusChanged(event->source, event->detail1 != 0);
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

void AtspiFocusTracker::focusChanged(AtspiAccessible *source, bool gained)
{
    // Our own elements are never queried: a call into this process from its
    // own main thread would block until the time-out.
    const std::optional<qint64> processId = AtspiTree::processId(source);
    // A lost focus may be reported after another application's gain; only
    // the element that holds it now can give it up.
    if (!gained && m_focused.get() == source)
        m_focused = {};
    if (!processId || *processId == m_ownProcessId)
        return;
    if (!gained) {
        // A field focused since before we listened is known once it loses
        // the focus, for instance to one of Velmora's windows.
        if (!m_lastFocused.contains(*processId))
            remember(AccessiblePtr::share(source), *processId);
        return;
    }
    m_focused = AccessiblePtr::share(source);
    remember(m_focused, *processId);
}

AccessiblePtr AtspiFocusTracker::findIn(const AccessiblePtr &window, qint64 processId)
{
    AccessiblePtr found = AtspiTree::focusedDescendant(window.get(), QDeadlineTimer(AtspiTree::walkBudgetMs));
    if (found)
        remember(found, processId);
    return found;
}

void AtspiFocusTracker::learnFrom(const AccessiblePtr &window, qint64 processId)
{
    // Asked at every look for the frontmost application: one state read.
    if (const auto last = m_lastFocused.find(processId); last != m_lastFocused.end()) {
        const auto states =
            GObjectPtr<AtspiStateSet>::adopt(atspi_accessible_get_state_set(last->second.get()));
        if (states && AtspiTree::mayBeShowing(states.get()) &&
            atspi_state_set_contains(states.get(), ATSPI_STATE_FOCUSED))
            return;
    }
    findIn(window, processId);
}

void AtspiFocusTracker::remember(const AccessiblePtr &element, qint64 processId)
{
    if (!isMenu(element.get()))
        m_lastFocused[processId] = element;
}

AccessiblePtr AtspiFocusTracker::lastFocusedIn(qint64 processId) const
{
    const auto found = m_lastFocused.find(processId);
    if (found == m_lastFocused.end() || !AtspiTree::mayBeShowing(found->second.get()))
        return {};
    return found->second;
}

AccessiblePtr AtspiFocusTracker::focused() const
{
    if (m_focused && AtspiTree::hasState(m_focused.get(), ATSPI_STATE_FOCUSED))
        return m_focused;
    return {};
}
