#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <stop_token>

// A headless check started by a command-line flag instead of the desktop
// application. It runs as one task on the main thread, writes its own report
// and yields the process's exit status. Its stop token is requested when the
// process is asked to end (SIGTERM, SIGINT), so that a model transfer in
// progress ends the orderly way.
using SelfCheck = std::function<QCoro::Task<int>(std::stop_token)>;

// Runs the check on a core application (no display needed) and returns the
// status to end the process with. The log keeps off standard error, which
// carries only the check's own error text. Asked to end, the process ends by
// that signal once the check has ended, or after a grace of 3 seconds.
int runSelfCheck(int &argc, char **argv, SelfCheck check);
