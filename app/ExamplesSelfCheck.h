#pragma once

#include <QCoro/QCoroTask>

#include <stop_token>

class TranslationEngine;

// Translates seven samples and asks for their usage examples, one sample
// after another. A sample that fails becomes a record with its error and
// the check goes on; the report always has seven records, and the status is
// 1 when any sample failed.
QCoro::Task<int> runExamplesSelfCheck(std::stop_token stop);
// The same on a given engine.
QCoro::Task<int> runExamplesSelfCheck(TranslationEngine &engine);
