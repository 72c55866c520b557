#include "SelfCheckFinish.h"

#include "engine/TranslationEngine.h"

ShutdownOnStop shutdownOnStop(TranslationEngine &engine, std::stop_token stop)
{
    return ShutdownOnStop(std::move(stop), std::function<void()>([&engine] { engine.shutdown(); }));
}

int finishSelfCheck(TranslationEngine &engine, int status)
{
    // The returned handle is not awaited: the process is about to end.
    engine.shutdown();
    return status;
}
