#include "AccessibleTree.h"

#include <atspi/atspi.h>

#include <functional>

namespace {

// Objects are released by the walk; depth and count are bounded so a broken
// tree cannot hang a test.
constexpr int deepest = 40;
constexpr int most = 4000;
// A loaded machine can keep the application's answer waiting long beyond
// libatspi's default of 800 ms; a button's click in particular is answered
// only after the click has run. Time-outs here would read as "not there" or
// "not pressed" although the object was there and the press happened.
constexpr int callTimeoutMs = 5000;

QString take(gchar *text)
{
    const QString value = QString::fromUtf8(text ? text : "");
    g_free(text);
    return value;
}

bool isShowing(AtspiAccessible *object)
{
    AtspiStateSet *states = atspi_accessible_get_state_set(object);
    const bool showing = states && atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
    if (states)
        g_object_unref(states);
    return showing;
}

// Calls `visit` for each showing object of the process until it returns false.
void walk(qint64 processId, const std::function<bool(AtspiAccessible *, const AccessibleTree::Node &)> &visit)
{
    atspi_init();
    atspi_set_timeout(callTimeoutMs, callTimeoutMs);
    AtspiAccessible *desktop = atspi_get_desktop(0);
    if (!desktop)
        return;
    int visited = 0;
    bool going = true;
    std::function<void(AtspiAccessible *, int)> descend = [&](AtspiAccessible *object, int depth) {
        if (!going || depth > deepest || ++visited > most || !isShowing(object))
            return;
        AccessibleTree::Node node;
        node.role = take(atspi_accessible_get_role_name(object, nullptr));
        node.name = take(atspi_accessible_get_name(object, nullptr));
        if (AtspiText *text = atspi_accessible_get_text_iface(object)) {
            node.text = take(atspi_text_get_text(text, 0, -1, nullptr));
            g_object_unref(text);
        }
        if (!visit(object, node)) {
            going = false;
            return;
        }
        const int children = atspi_accessible_get_child_count(object, nullptr);
        for (int i = 0; i < children && going; ++i) {
            if (AtspiAccessible *child = atspi_accessible_get_child_at_index(object, i, nullptr)) {
                descend(child, depth + 1);
                g_object_unref(child);
            }
        }
    };
    const int applications = atspi_accessible_get_child_count(desktop, nullptr);
    for (int i = 0; i < applications && going; ++i) {
        AtspiAccessible *application = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (!application)
            continue;
        if (atspi_accessible_get_process_id(application, nullptr) == guint(processId)) {
            const int windows = atspi_accessible_get_child_count(application, nullptr);
            for (int w = 0; w < windows && going; ++w) {
                if (AtspiAccessible *window = atspi_accessible_get_child_at_index(application, w, nullptr)) {
                    descend(window, 0);
                    g_object_unref(window);
                }
            }
        }
        g_object_unref(application);
    }
    g_object_unref(desktop);
}

} // namespace

namespace AccessibleTree {

std::vector<Node> showing(qint64 processId)
{
    std::vector<Node> nodes;
    walk(processId, [&](AtspiAccessible *, const Node &node) {
        nodes.push_back(node);
        return true;
    });
    return nodes;
}

bool shows(qint64 processId, const QString &text)
{
    for (const Node &node : showing(processId)) {
        if (node.name == text || node.text == text)
            return true;
    }
    return false;
}

bool press(qint64 processId, const QString &name)
{
    bool pressed = false;
    walk(processId, [&](AtspiAccessible *object, const Node &node) {
        if (node.name != name)
            return true;
        if (AtspiAction *action = atspi_accessible_get_action_iface(object)) {
            pressed = atspi_action_do_action(action, 0, nullptr);
            g_object_unref(action);
        }
        return !pressed;
    });
    return pressed;
}

} // namespace AccessibleTree
