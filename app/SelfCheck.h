#pragma once

#include <QCoro/QCoroTask>

#include <functional>

// A headless check started by a command-line flag instead of the desktop
// application. It runs as one task on the main thread, writes its own report
// and yields the process's exit status.
using SelfCheck = std::function<QCoro::Task<int>()>;

// Runs the check on a core application (no display needed) and returns the
// status to end the process with. The log keeps off standard error, which
// carries only the check's own error text.
int runSelfCheck(int &argc, char **argv, SelfCheck check);
