#include "MenuLayout.h"

namespace MenuLayout {

std::vector<MenuRow> statusMenu(std::optional<ShortcutStyle> style)
{
    const auto label = [&](QString (ShortcutStyle::*shortcut)() const) {
        return style ? QStringLiteral("    ") + (*style.*shortcut)() : QString();
    };
    return {
        {QStringLiteral("Перевести выделенное") + label(&ShortcutStyle::readLabel), {}, MenuCommand::read},
        {QStringLiteral("Перевести и заменить") + label(&ShortcutStyle::writeLabel), {}, MenuCommand::replace},
        {QStringLiteral("Проверить английский") + label(&ShortcutStyle::proofreadingLabel), {}, MenuCommand::proofread},
        MenuRow::separator(),
        {QStringLiteral("Словарь"), QStringLiteral("Ctrl+D"), MenuCommand::vocabulary},
        MenuRow::separator(),
        {QStringLiteral("Настройки…"), QStringLiteral("Ctrl+,"), MenuCommand::settings},
        MenuRow::separator(),
        {QStringLiteral("Завершить Velmora"), QStringLiteral("Ctrl+Q"), MenuCommand::quit},
    };
}

std::vector<MenuSection> mainMenu()
{
    return {
        {QStringLiteral("Velmora"),
         {
             {QStringLiteral("Перевести выделенное"), {}, MenuCommand::read},
             {QStringLiteral("Перевести и заменить"), {}, MenuCommand::replace},
             {QStringLiteral("Проверить английский"), {}, MenuCommand::proofread},
             {QStringLiteral("Словарь"), QStringLiteral("Ctrl+D"), MenuCommand::vocabulary},
             MenuRow::separator(),
             {QStringLiteral("Настройки…"), QStringLiteral("Ctrl+,"), MenuCommand::settings},
             MenuRow::separator(),
             {QStringLiteral("Завершить Velmora"), QStringLiteral("Ctrl+Q"), MenuCommand::quit},
         }},
        {QStringLiteral("Правка"),
         {
             {QStringLiteral("Отменить"), QStringLiteral("Ctrl+Z"), MenuCommand::undo},
             {QStringLiteral("Повторить"), QStringLiteral("Ctrl+Shift+Z"), MenuCommand::redo},
             MenuRow::separator(),
             {QStringLiteral("Вырезать"), QStringLiteral("Ctrl+X"), MenuCommand::cut},
             {QStringLiteral("Скопировать"), QStringLiteral("Ctrl+C"), MenuCommand::copy},
             {QStringLiteral("Вставить"), QStringLiteral("Ctrl+V"), MenuCommand::paste},
             {QStringLiteral("Выделить всё"), QStringLiteral("Ctrl+A"), MenuCommand::selectAll},
         }},
    };
}

} // namespace MenuLayout
