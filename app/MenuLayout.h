#pragma once

#include "state/Command.h"
#include "state/ShortcutStyle.h"

#include <QString>

#include <optional>
#include <variant>
#include <vector>

// The edit section's commands: they go to the focused control of Velmora's
// own windows, not to the controller.
enum class EditCommand { undo, redo, cut, copy, paste, selectAll };

// One row of a menu: a command with its title and key sequence ("Ctrl+D",
// empty for none), or a separator.
struct MenuRow {
    QString title;
    QString keys;
    std::variant<std::monostate, Command, EditCommand> command;

    bool isSeparator() const { return std::holds_alternative<std::monostate>(command); }
    static MenuRow separator() { return MenuRow{}; }

    friend bool operator==(const MenuRow &, const MenuRow &) = default;
};

// A titled submenu of the main menu.
struct MenuSection {
    QString title;
    std::vector<MenuRow> rows;
};

namespace MenuLayout {

// The tray icon's menu; its first three titles end in four spaces and the
// shortcut of `style`, or show none where the session has no shortcuts.
std::vector<MenuRow> statusMenu(std::optional<ShortcutStyle> style);
// The main menu: the application's section, then the edit section.
std::vector<MenuSection> mainMenu();

} // namespace MenuLayout
