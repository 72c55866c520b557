#pragma once

#include <QStringList>

#include <optional>

// `velmora --trigger read|replace|proofread`: asks the running Velmora on
// the session bus to start that workflow and ends.
namespace TriggerCommand {

// The exit status when the arguments ask for a trigger (0 sent, 1 no running
// Velmora answered, 2 an unknown workflow), with one line on standard error
// for a failure; none when they do not ask for one.
std::optional<int> run(int &argc, char **argv, const QStringList &arguments);

} // namespace TriggerCommand
