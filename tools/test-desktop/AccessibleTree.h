#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

// Another application's windows as a screen reader sees them, through the
// accessibility bus of the test desktop.
namespace AccessibleTree {

struct Node {
    QString role;
    QString name;
    // The text of objects that have the text interface.
    QString text;
};

// Every object on screen in the windows of the process, depth first.
std::vector<Node> showing(qint64 processId);
// Whether some object on screen shows `text` as its name or text.
bool shows(qint64 processId, const QString &text);
// Runs the first action of the object on screen named `name` (a button's
// click); false when there is none.
bool press(qint64 processId, const QString &name);

} // namespace AccessibleTree
