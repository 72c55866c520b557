#include "MenuLayout.h"

namespace MenuLayout {

std::vector<MenuRow> statusMenu(ShortcutStyle style)
{
    const QString gap = QStringLiteral("    ");
    return {
        {QStringLiteral("Перевести выделенное") + gap + style.readLabel(), {}, MenuCommand::read},
        {QStringLiteral("Перевести и заменить") + gap + style.writeLabel(), {}, MenuCommand::replace},
        {QStringLiteral("Проверить английский") + gap + style.proofreadingLabel(), {}, MenuCommand::proofread},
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
