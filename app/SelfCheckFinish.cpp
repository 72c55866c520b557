#include "SelfCheckFinish.h"

#include "engine/TranslationEngine.h"

int finishSelfCheck(TranslationEngine &engine, int status)
{
    // The returned handle is not awaited: the process is about to end.
    engine.shutdown();
    return status;
}
