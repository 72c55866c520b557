#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

// Another application's windows as a screen reader sees them, through the
// accessibility bus of the test desktop.
namespace AccessibleTree {

struct Node {
    QString role;
    QString name;
    // The text of objects that have the text interface.
    QString text;
    // Whether the object can take the keyboard focus.
    bool focusable = false;
};

// How far a walk looks. Toolkits leave some objects inside hidden ones marked
// as showing (Qt: the items of a closed combo box's list); a screen reader
// that walks the whole tree meets them too.
enum class Reach { onScreen, wholeTree };

// Every object marked as showing in the windows of the process, depth first;
// with `onScreen` none below a hidden one.
std::vector<Node> showing(qint64 processId, Reach reach = Reach::onScreen);
// The objects as JSON and back, for a reader that runs in a process of its own.
QByteArray toJson(const std::vector<Node> &nodes);
std::vector<Node> fromJson(const QByteArray &json);
// Whether some object on screen shows `text` as its name or text.
bool shows(qint64 processId, const QString &text);
// Runs the first action of the object on screen named `name` (a button's
// click); false when there is none.
bool press(qint64 processId, const QString &name);
// Whether the text of some object on screen contains `part`, as a document
// shows its lines.
bool showsText(qint64 processId, const QString &part);
// Where on the screen `part` is drawn, in the first object on screen whose
// text contains it; none when there is none or the application does not say.
std::optional<QRect> textExtents(qint64 processId, const QString &part);

} // namespace AccessibleTree
