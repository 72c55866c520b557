/*
 * Builds the menus' contents as plain data: each row has a title, a key sequence and a command,
 * and MenuActions::fill later turns the rows into actions. The tray menu puts the current shortcut
 * after the titles of the three workflow rows. The main menu repeats the application's commands
 * without those labels and adds an edit section, whose rows name EditCommand values instead of
 * controller commands.
 */
#include "MenuLayout.h"

namespace MenuLayout {

std::vector<MenuRow> statusMenu(std::optional<ShortcutStyle> style)
{
    // The caller passes a pointer to a ShortcutStyle member function, so the three rows share one
    // formatter. For example, if readLabel returns X, the row's title becomes the title, four
    // spaces, then X. With no style, the label is an empty string and the title stays bare.
    const auto label = [&](QString (ShortcutStyle::*shortcut)() const) {
        return style ? QStringLiteral("    ") + (*style.*shortcut)() : QString();
    };
    // The three workflow rows have empty key sequences, so their shortcuts appear only in the
    // title text and are never bound on the menu actions.
    return {
        {QStringLiteral("Перевести выделенное") + label(&ShortcutStyle::readLabel), {}, Command::read},
        {QStringLiteral("Перевести и заменить") + label(&ShortcutStyle::writeLabel), {}, Command::replace},
        {QStringLiteral("Проверить английский") + label(&ShortcutStyle::proofreadingLabel), {}, Command::proofread},
        MenuRow::separator(),
        {QStringLiteral("Словарь"), QStringLiteral("Ctrl+D"), Command::vocabulary},
        MenuRow::separator(),
        {QStringLiteral("Настройки…"), QStringLiteral("Ctrl+,"), Command::settings},
        MenuRow::separator(),
        {QStringLiteral("Завершить Velmora"), QStringLiteral("Ctrl+Q"), Command::quit},
    };
}

std::vector<MenuSection> mainMenu()
{
    // The edit section's key sequences are bound as action shortcuts. Triggering one sends the
    // matching slot call to the focused control, not to the controller.
    return {
        {QStringLiteral("Velmora"),
         {
             {QStringLiteral("Перевести выделенное"), {}, Command::read},
             {QStringLiteral("Перевести и заменить"), {}, Command::replace},
             {QStringLiteral("Проверить английский"), {}, Command::proofread},
             {QStringLiteral("Словарь"), QStringLiteral("Ctrl+D"), Command::vocabulary},
             MenuRow::separator(),
             {QStringLiteral("Настройки…"), QStringLiteral("Ctrl+,"), Command::settings},
             MenuRow::separator(),
             {QStringLiteral("Завершить Velmora"), QStringLiteral("Ctrl+Q"), Command::quit},
         }},
        {QStringLiteral("Правка"),
         {
             {QStringLiteral("Отменить"), QStringLiteral("Ctrl+Z"), EditCommand::undo},
             {QStringLiteral("Повторить"), QStringLiteral("Ctrl+Shift+Z"), EditCommand::redo},
             MenuRow::separator(),
             {QStringLiteral("Вырезать"), QStringLiteral("Ctrl+X"), EditCommand::cut},
             {QStringLiteral("Скопировать"), QStringLiteral("Ctrl+C"), EditCommand::copy},
             {QStringLiteral("Вставить"), QStringLiteral("Ctrl+V"), EditCommand::paste},
             {QStringLiteral("Выделить всё"), QStringLiteral("Ctrl+A"), EditCommand::selectAll},
         }},
    };
}

} // namespace MenuLayout
