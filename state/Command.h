#pragma once

#include <QString>

#include <optional>

// What the user asks Velmora to do, from a shortcut, a menu or
// `velmora --trigger`; every source hands it to the controller.
enum class Command { read, replace, proofread, vocabulary, settings, quit };

// The name `velmora --trigger` gives a workflow: "read", "replace",
// "proofread"; empty for the other commands.
QString triggerName(Command command);
// The workflow a trigger names; none for any other name.
std::optional<Command> triggerCommand(const QString &name);
