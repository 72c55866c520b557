/*
 * Walks the desktop's accessibility tree over AT-SPI, visiting only applications whose process id
 * matches and going depth first from each of their windows, and turns each showing object into a
 * Node holding its role, name, text and focusable state. Every query shares that one walk through
 * a callback: showing collects every node, shows and showsText search the collected list, and
 * press and textExtents stop the walk at the first object they can act on. Each walk sets its own
 * call time-out and keeps to the depth and count bounds. Node lists cross between processes as a
 * compact JSON array with four keys per object.
 */
#include "AccessibleTree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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

// Converts a string that libatspi hands over and frees it; a null pointer, as a failed call gives,
// becomes an empty string.
QString take(gchar *text)
{
    const QString value = QString::fromUtf8(text ? text : "");
    g_free(text);
    return value;
}

// A missing state set reads as not having the state; the set is released in either case.
bool hasState(AtspiAccessible *object, AtspiStateType state)
{
    AtspiStateSet *states = atspi_accessible_get_state_set(object);
    const bool has = states && atspi_state_set_contains(states, state);
    if (states)
        g_object_unref(states);
    return has;
}

// Errors are not collected, so a failed query gives an empty string. Only objects with the text
// interface get a text, read whole from offset 0 to the end (-1); every other object keeps an
// empty text.
AccessibleTree::Node nodeOf(AtspiAccessible *object)
{
    AccessibleTree::Node node;
    node.role = take(atspi_accessible_get_role_name(object, nullptr));
    node.name = take(atspi_accessible_get_name(object, nullptr));
    node.focusable = hasState(object, ATSPI_STATE_FOCUSABLE);
    if (AtspiText *text = atspi_accessible_get_text_iface(object)) {
        node.text = take(atspi_text_get_text(text, 0, -1, nullptr));
        g_object_unref(text);
    }
    return node;
}

// Calls `visit` for each showing object of the process until it returns false.
void walk(qint64 processId, AccessibleTree::Reach reach,
          const std::function<bool(AtspiAccessible *, const AccessibleTree::Node &)> &visit)
{
    atspi_init();
    // Sets both the ordinary and the start-up time-out of libatspi's calls.
    atspi_set_timeout(callTimeoutMs, callTimeoutMs);
    // With no desktop object the walk visits nothing and `visit` is never called.
    AtspiAccessible *desktop = atspi_get_desktop(0);
    if (!desktop)
        return;
    // Counts every object entered, hidden ones and those of every window included, so one walk
    // looks at no more than `most` objects in all.
    int visited = 0;
    bool going = true;
    // Windows start at depth 0, so objects below depth 40 are skipped with their subtrees. With
    // wholeTree a hidden object is not passed to `visit`, but its children are still walked; with
    // onScreen its whole subtree is cut off.
    std::function<void(AtspiAccessible *, int)> descend = [&](AtspiAccessible *object, int depth) {
        if (!going || depth > deepest || ++visited > most)
            return;
        const bool shown = hasState(object, ATSPI_STATE_SHOWING);
        if (!shown && reach == AccessibleTree::Reach::onScreen)
            return;
        // A false answer clears `going`, which ends the child, window and application loops, so
        // nothing more is visited.
        if (shown && !visit(object, nodeOf(object))) {
            going = false;
            return;
        }
        const int children = atspi_accessible_get_child_count(object, nullptr);
        for (int i = 0; i < children && going; ++i) {
            // Each child reference is released once its subtree is done; descend never releases
            // the object it was given.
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
        // Every application with this process id is walked, not only the first; all others are
        // released without looking at their windows.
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

// Nodes come in walk order, window by window and depth first; the list is empty when no
// application has this process id.
std::vector<Node> showing(qint64 processId, Reach reach)
{
    std::vector<Node> nodes;
    walk(processId, reach, [&](AtspiAccessible *, const Node &node) {
        nodes.push_back(node);
        return true;
    });
    return nodes;
}

QByteArray toJson(const std::vector<Node> &nodes)
{
    QJsonArray array;
    for (const Node &node : nodes)
        array.append(QJsonObject{{QStringLiteral("role"), node.role},
                                 {QStringLiteral("name"), node.name},
                                 {QStringLiteral("text"), node.text},
                                 {QStringLiteral("focusable"), node.focusable}});
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// Malformed JSON reads as an empty array and gives no nodes; a missing key gives an empty string
// or false, and an element that is not an object gives a node with every field empty.
std::vector<Node> fromJson(const QByteArray &json)
{
    std::vector<Node> nodes;
    for (const QJsonValue value : QJsonDocument::fromJson(json).array()) {
        const QJsonObject object = value.toObject();
        nodes.push_back({object[QStringLiteral("role")].toString(), object[QStringLiteral("name")].toString(),
                         object[QStringLiteral("text")].toString(), object[QStringLiteral("focusable")].toBool()});
    }
    return nodes;
}

bool shows(qint64 processId, const QString &text)
{
    for (const Node &node : showing(processId)) {
        // Matches exactly, on the name or the text. The whole on-screen list is collected before
        // the search begins.
        if (node.name == text || node.text == text)
            return true;
    }
    return false;
}

// An object with the name but no action interface, or whose first action fails, does not stop the
// walk, which goes on to the next object with that name.
bool press(qint64 processId, const QString &name)
{
    bool pressed = false;
    walk(processId, Reach::onScreen, [&](AtspiAccessible *object, const Node &node) {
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

bool showsText(qint64 processId, const QString &part)
{
    for (const Node &node : showing(processId)) {
        if (node.text.contains(part))
            return true;
    }
    return false;
}

std::optional<QRect> textExtents(qint64 processId, const QString &part)
{
    std::optional<QRect> extents;
    walk(processId, Reach::onScreen, [&](AtspiAccessible *object, const Node &node) {
        // The first occurrence only; for example "abc" found at offset 4 asks for the boxes of
        // characters 4 and 6.
        const qsizetype start = node.text.indexOf(part);
        if (start < 0)
            return true;
        AtspiText *text = atspi_accessible_get_text_iface(object);
        if (!text)
            return true;
        // Offsets count characters: GTK's code points, Qt's UTF-16 units, the
        // same for the texts of these tests. From the first character to the
        // last: some toolkits give a range's extents as its first line's or
        // first character's.
        const auto character = [&](qsizetype offset) -> std::optional<QRect> {
            AtspiRect *rect = atspi_text_get_character_extents(text, gint(offset), ATSPI_COORD_TYPE_SCREEN, nullptr);
            std::optional<QRect> box;
            // A box with no width or height counts as no answer, like a null one.
            if (rect && rect->width > 0 && rect->height > 0)
                box = QRect(rect->x, rect->y, rect->width, rect->height);
            g_free(rect);
            return box;
        };
        const std::optional<QRect> first = character(start);
        const std::optional<QRect> last = character(start + part.size() - 1);
        if (first && last)
            extents = first->united(*last);
        g_object_unref(text);
        // The walk goes on to the next matching object when either end gave no box.
        return !extents;
    });
    return extents;
}

} // namespace AccessibleTree
