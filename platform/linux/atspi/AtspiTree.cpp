/*
 * Wraps libatspi queries on another application's accessibility objects and turns each GError or
 * empty answer into an absent value (nullopt, ATSPI_ROLE_INVALID, false, an empty list or a null
 * pointer), freeing the error on the way. children gives the child list that both tree walks build
 * on: focusedDescendant goes depth first, menuBar breadth first, and each stops with null once its
 * deadline expires. Every AccessiblePtr handed back owns its own reference.
 */
#include "platform/linux/atspi/AtspiTree.h"

#include <deque>

namespace AtspiTree {

namespace {

// Menu bars sit a few containers below their window in every toolkit.
constexpr int menuBarDepth = 6;

// Accepts null, so callers can pass on whatever error a call left, set or not.
void clear(GError *error)
{
    if (error)
        g_error_free(error);
}

} // namespace

std::optional<qint64> processId(AtspiAccessible *accessible)
{
    GError *error = nullptr;
    const guint pid = atspi_accessible_get_process_id(accessible, &error);
    // A process id of 0 counts as a failure, like an error.
    if (error || pid == 0) {
        clear(error);
        return std::nullopt;
    }
    return qint64(pid);
}

AtspiRole role(AtspiAccessible *accessible)
{
    GError *error = nullptr;
    const AtspiRole role = atspi_accessible_get_role(accessible, &error);
    if (error) {
        clear(error);
        return ATSPI_ROLE_INVALID;
    }
    return role;
}

bool hasState(AtspiAccessible *accessible, AtspiStateType state)
{
    GObjectPtr<AtspiStateSet> states = GObjectPtr<AtspiStateSet>::adopt(atspi_accessible_get_state_set(accessible));
    // A state set that cannot be read counts as not having the state.
    return states && atspi_state_set_contains(states.get(), state);
}

bool mayBeShowing(AtspiAccessible *accessible)
{
    GObjectPtr<AtspiStateSet> states = GObjectPtr<AtspiStateSet>::adopt(atspi_accessible_get_state_set(accessible));
    return states && mayBeShowing(states.get());
}

bool mayBeShowing(AtspiStateSet *states)
{
    // Either state is enough.
    return atspi_state_set_contains(states, ATSPI_STATE_SHOWING) || atspi_state_set_contains(states, ATSPI_STATE_VISIBLE);
}

std::vector<AccessiblePtr> children(AtspiAccessible *accessible)
{
    GError *error = nullptr;
    const gint count = atspi_accessible_get_child_count(accessible, &error);
    if (error) {
        clear(error);
        return {};
    }
    std::vector<AccessiblePtr> result;
    for (gint i = 0; i < count; ++i) {
        AccessiblePtr child = AccessiblePtr::adopt(atspi_accessible_get_child_at_index(accessible, i, &error));
        // The error is freed and reset to null before the next child is asked for. A child that
        // cannot be read is skipped, so the list can be shorter than count and its positions need
        // not match the child indexes. A failed or negative count gives an empty list.
        clear(std::exchange(error, nullptr));
        if (child)
            result.push_back(std::move(child));
    }
    return result;
}

AccessiblePtr activeWindow(AtspiAccessible *application)
{
    for (AccessiblePtr &window : children(application)) {
        // The first child that reports itself active wins.
        if (hasState(window.get(), ATSPI_STATE_ACTIVE))
            return window;
    }
    return {};
}

AccessiblePtr focusedDescendant(AtspiAccessible *window, QDeadlineTimer deadline)
{
    // The window is shared rather than adopted because every entry in pending owns a reference and
    // the caller keeps its own.
    std::vector<AccessiblePtr> pending{AccessiblePtr::share(window)};
    while (!pending.empty() && !deadline.hasExpired()) {
        AccessiblePtr node = std::move(pending.back());
        pending.pop_back();
        GObjectPtr<AtspiStateSet> states = GObjectPtr<AtspiStateSet>::adopt(atspi_accessible_get_state_set(node.get()));
        if (!states)
            continue;
        if (atspi_state_set_contains(states.get(), ATSPI_STATE_FOCUSED))
            return node;
        // The window itself is always searched even if it reports neither showing nor visible; any
        // other hidden node is skipped together with its whole subtree.
        if (node.get() != window && !mayBeShowing(states.get()))
            continue;
        std::vector<AccessiblePtr> next = children(node.get());
        // Depth first, children in their order.
        for (auto child = next.rbegin(); child != next.rend(); ++child)
            pending.push_back(std::move(*child));
    }
    return {};
}

AccessiblePtr menuBar(AtspiAccessible *window, QDeadlineTimer deadline)
{
    // Breadth first, so the shallowest menu bar is found. The depth counts levels below the
    // window, which is at 0.
    std::deque<std::pair<AccessiblePtr, int>> pending{{AccessiblePtr::share(window), 0}};
    while (!pending.empty() && !deadline.hasExpired()) {
        auto [node, depth] = std::move(pending.front());
        pending.pop_front();
        const AtspiRole nodeRole = role(node.get());
        if (nodeRole == ATSPI_ROLE_MENU_BAR)
            return node;
        // Menus, text and lists never hold the menu bar.
        if (depth == menuBarDepth || nodeRole == ATSPI_ROLE_MENU || nodeRole == ATSPI_ROLE_POPUP_MENU ||
            nodeRole == ATSPI_ROLE_TEXT ||
            nodeRole == ATSPI_ROLE_TABLE || nodeRole == ATSPI_ROLE_TREE_TABLE || nodeRole == ATSPI_ROLE_LIST)
            continue;
        // Only nodes above menuBarDepth get here, so the deepest queued nodes sit at depth 6:
        // their role is checked but their children are never fetched.
        for (AccessiblePtr &child : children(node.get()))
            pending.emplace_back(std::move(child), depth + 1);
    }
    return {};
}

} // namespace AtspiTree
