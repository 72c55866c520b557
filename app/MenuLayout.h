#pragma once

#include "state/ShortcutStyle.h"

#include <QString>

#include <optional>
#include <vector>

// What a menu item does. The first six are the controller's; the edit
// commands go to the focused control of Velmora's own windows.
enum class MenuCommand { read, replace, proofread, vocabulary, settings, quit, undo, redo, cut, copy, paste, selectAll };

// One row of a menu: a command with its title and key sequence ("Ctrl+D",
// empty for none), or a separator.
struct MenuRow {
    QString title;
    QString keys;
    std::optional<MenuCommand> command;

    bool isSeparator() const { return !command.has_value(); }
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
