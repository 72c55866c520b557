#pragma once

#include "platform/Keyboard.h"

#include <QString>

#include <optional>

// Recognises the menu item of an edit command by its key binding: Control
// plus the command's key and no other modifier. Understands GTK's
// "mnemonic;path;accelerator" form ("c;<Alt>e:c;<Primary>c"), a bare GTK
// accelerator ("<Primary>c") and Qt's form ("Ctrl+C").
namespace EditShortcut {

bool matches(const std::optional<QString> &keyBinding, CommandKey key);

} // namespace EditShortcut
