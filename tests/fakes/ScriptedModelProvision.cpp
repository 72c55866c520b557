/*
 * Counts prepares and file checks and keeps the last progress and stop token. It waits on its own
 * handle to `answer`, taken first, so a later renew() doesn't replace this wait.
 */
#include "ScriptedModelProvision.h"

QCoro::Task<QString> ScriptedModelProvision::prepare(Progress progress, std::stop_token stop)
{
    ++prepares;
    lastProgress = std::move(progress);
    lastStop = stop;
    const Completion<QString> current = answer;
    co_return co_await current.wait(stop);
}

QCoro::Task<bool> ScriptedModelProvision::filesIntact(std::stop_token)
{
    ++fileChecks;
    co_return intact;
}
