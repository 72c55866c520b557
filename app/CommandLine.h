#pragma once

#include <QStringList>

#include <optional>

// What the arguments ask for before anything starts: `--help` and
// `--version` print and end with 0; an option Velmora does not know ends
// with 2 and one line on standard error. Nothing for every other command line.
namespace CommandLine {

std::optional<int> answer(const QStringList &arguments);

// The text `--help` prints.
QString usage();

} // namespace CommandLine
