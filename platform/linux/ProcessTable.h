#pragma once

#include "platform/RunningApplication.h"

#include <optional>

// Other processes as /proc shows them.
namespace ProcessTable {

// The process with this id, if it still runs, named after its executable.
std::optional<RunningApplication> runningApplication(qint64 processId);
// Its parent; none when it is gone or unknown.
std::optional<qint64> parentProcessId(qint64 processId);

} // namespace ProcessTable
