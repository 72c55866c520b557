/*
 * Turns menu rows into actions of a Qt menu: a separator row becomes a menu separator, and every
 * other row becomes an action with its key sequence, if it has one. Edit commands are called by
 * slot name on whichever widget has keyboard focus when the action fires. All other commands go to
 * the caller's `run` callback.
 */
#include "MenuActions.h"

#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QWidget>

namespace {

// The slot of text controls (line edits, text edits) an edit command calls.
const char *editSlot(EditCommand command)
{
    // The returned names are the names of the slots that Qt's line and text edits provide for
    // these commands.
    switch (command) {
    case EditCommand::undo: return "undo";
    case EditCommand::redo: return "redo";
    case EditCommand::cut: return "cut";
    case EditCommand::copy: return "copy";
    case EditCommand::paste: return "paste";
    case EditCommand::selectAll: return "selectAll";
    }
    // Reached only for a value outside the enum's six cases.
    return nullptr;
}

} // namespace

namespace MenuActions {

void fill(QMenu &menu, const std::vector<MenuRow> &rows, const std::function<void(Command)> &run)
{
    for (const MenuRow &row : rows) {
        if (row.isSeparator()) {
            menu.addSeparator();
            continue;
        }
        QAction *action = menu.addAction(row.title);
        if (!row.keys.isEmpty())
            action->setShortcut(QKeySequence(row.keys));
        if (const auto *edit = std::get_if<EditCommand>(&row.command)) {
            // The slot name is looked up once, when the menu is filled. The focused widget is
            // looked up at each trigger, so the command goes to the control that has focus at that
            // moment. When no widget has focus, the action does nothing.
            QObject::connect(action, &QAction::triggered, action, [slot = editSlot(*edit)] {
                if (QWidget *focused = QApplication::focusWidget())
                    QMetaObject::invokeMethod(focused, slot);
            });
        } else {
            // The command is copied into the lambda. `action` is the context object, so the
            // connection ends with the action.
            QObject::connect(action, &QAction::triggered, action,
                             [run, command = std::get<Command>(row.command)] { run(command); });
        }
    }
}

} // namespace MenuActions
