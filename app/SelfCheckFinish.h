#pragma once

#include <functional>
#include <stop_token>

class TranslationEngine;

// Cancels the engine's model preparation once `stop` is requested, so that a
// transfer in progress ends the orderly way; keep it while the check runs.
using ShutdownOnStop = std::stop_callback<std::function<void()>>;
ShutdownOnStop shutdownOnStop(TranslationEngine &engine, std::stop_token stop);

// Every engine, learning, context and examples check ends here, on success
// and on failure: a model preparation still running is cancelled, and the
// returned status ends the process.
int finishSelfCheck(TranslationEngine &engine, int status);
