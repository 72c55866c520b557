#pragma once

#include <QCoro/QCoroTask>

#include <stop_token>

class TranslationEngine;

// Translates six learning samples (with context where they have one) and,
// unless `contextOnly`, explains each and proofreads ten English samples,
// then prints all records. On failure: the error's description without a
// line feed on standard error, nothing on standard output, status 1.
QCoro::Task<int> runLearningSelfCheck(bool contextOnly, std::stop_token stop);
// The same on a given engine.
QCoro::Task<int> runLearningSelfCheck(TranslationEngine &engine, bool contextOnly);
