#include "MenuActions.h"

#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QWidget>

namespace {

// The slot of text controls (line edits, text edits) an edit command calls;
// null for the controller's own commands.
const char *editSlot(MenuCommand command)
{
    switch (command) {
    case MenuCommand::undo: return "undo";
    case MenuCommand::redo: return "redo";
    case MenuCommand::cut: return "cut";
    case MenuCommand::copy: return "copy";
    case MenuCommand::paste: return "paste";
    case MenuCommand::selectAll: return "selectAll";
    default: return nullptr;
    }
}

} // namespace

namespace MenuActions {

void fill(QMenu &menu, const std::vector<MenuRow> &rows, const std::function<void(MenuCommand)> &run)
{
    for (const MenuRow &row : rows) {
        if (row.isSeparator()) {
            menu.addSeparator();
            continue;
        }
        QAction *action = menu.addAction(row.title);
        if (!row.keys.isEmpty())
            action->setShortcut(QKeySequence(row.keys));
        const MenuCommand command = *row.command;
        if (const char *slot = editSlot(command)) {
            QObject::connect(action, &QAction::triggered, action, [slot] {
                if (QWidget *focused = QApplication::focusWidget())
                    QMetaObject::invokeMethod(focused, slot);
            });
        } else {
            QObject::connect(action, &QAction::triggered, action, [run, command] { run(command); });
        }
    }
}

} // namespace MenuActions
