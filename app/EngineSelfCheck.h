#pragma once

#include <QCoro/QCoroTask>

#include <stop_token>

class TranslationEngine;

// Prepares the model (downloading and verifying it when needed), translates
// one phrase each way and asks for usage examples, then prints the results
// with their timings. On failure: the error's description and a line feed on
// standard error, status 1.
QCoro::Task<int> runEngineSelfCheck(std::stop_token stop);
// The same on a given engine.
QCoro::Task<int> runEngineSelfCheck(TranslationEngine &engine);
