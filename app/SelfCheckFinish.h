#pragma once

class TranslationEngine;

// Every engine, learning, context and examples check ends here, on success
// and on failure: a model preparation still running is cancelled, and the
// returned status ends the process.
int finishSelfCheck(TranslationEngine &engine, int status);
