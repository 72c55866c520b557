#include "platform/linux/atspi/AtspiApplicationRoot.h"

#include "platform/linux/atspi/AtspiElement.h"
#include "platform/linux/atspi/AtspiFocusTracker.h"

AtspiApplicationRoot::AtspiApplicationRoot(AccessiblePtr root, qint64 processId, AtspiFocusTracker &focus)
    : m_root(std::move(root)), m_processId(processId), m_focus(focus)
{
}

void AtspiApplicationRoot::prepare()
{
    // GTK and Qt build their whole tree as soon as the desktop's
    // accessibility is switched on, which trust already requires.
}

AccessibilityElementPtr AtspiApplicationRoot::focusedElement()
{
    AccessiblePtr focused = m_focus.focused();
    if (focused && AtspiTree::processId(focused.get()) == m_processId)
        return std::make_shared<AtspiElement>(std::move(focused));
    // Missed events (an application that started focused, a bridge that
    // started late): search the active window for the focused element.
    if (AccessiblePtr window = AtspiTree::activeWindow(m_root.get())) {
        if (AccessiblePtr found = m_focus.findIn(window, m_processId))
            return std::make_shared<AtspiElement>(std::move(found));
    }
    // GTK 3 drops the focused state of the field for good when one of its
    // menu items is pressed through AT-SPI, although the field keeps the
    // keyboard focus; no other element of the application has taken it. And
    // where one of Velmora's windows took the focus (Wayland), the element
    // that had it is the one the user left the selection in.
    AccessiblePtr last = m_focus.lastFocusedIn(m_processId);
    return last ? std::make_shared<AtspiElement>(std::move(last)) : nullptr;
}

AccessibilityElementPtr AtspiApplicationRoot::focusedWindow()
{
    AccessiblePtr window = AtspiTree::activeWindow(m_root.get());
    return window ? std::make_shared<AtspiElement>(std::move(window)) : nullptr;
}

void AtspiApplicationRoot::forEachMenuItem(const std::function<bool(const AccessibilityElementPtr &item)> &visit)
{
    AccessiblePtr window = AtspiTree::activeWindow(m_root.get());
    if (!window)
        return;
    AccessiblePtr bar = AtspiTree::menuBar(window.get(), QDeadlineTimer(AtspiTree::walkBudgetMs));
    if (!bar)
        return;
    // GTK lists menus right under the bar; Qt lists a menu item per title
    // with its popup menu as the child.
    for (const AccessiblePtr &title : AtspiTree::children(bar.get())) {
        std::vector<AccessiblePtr> menus;
        if (AtspiTree::role(title.get()) == ATSPI_ROLE_MENU) {
            menus.push_back(title);
        } else {
            for (AccessiblePtr &child : AtspiTree::children(title.get())) {
                const AtspiRole role = AtspiTree::role(child.get());
                if (role == ATSPI_ROLE_MENU || role == ATSPI_ROLE_POPUP_MENU)
                    menus.push_back(std::move(child));
            }
        }
        for (const AccessiblePtr &menu : menus) {
            for (AccessiblePtr &item : AtspiTree::children(menu.get())) {
                if (!visit(std::make_shared<AtspiElement>(std::move(item))))
                    return;
            }
        }
    }
}
