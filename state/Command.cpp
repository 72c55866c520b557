/*
 * Converts the three workflow commands to and from trigger names; the reverse lookup reuses
 * triggerName, so both directions share one spelling.
 */
#include "Command.h"

QString triggerName(Command command)
{
    switch (command) {
    case Command::read: return QStringLiteral("read");
    case Command::replace: return QStringLiteral("replace");
    case Command::proofread: return QStringLiteral("proofread");
    default: return {};
    }
}

std::optional<Command> triggerCommand(const QString &name)
{
    // Only the three workflows are tried, so an empty name never matches any command.
    for (const Command command : {Command::read, Command::replace, Command::proofread}) {
        if (name == triggerName(command))
            return command;
    }
    return std::nullopt;
}
