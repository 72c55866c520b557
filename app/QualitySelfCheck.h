#pragma once

#include <QCoro/QCoroTask>
#include <QString>

class LocalRuntime;

// Loads the model from the model folder into a fresh runtime (no download,
// no verification), translates the fixed quality table and prints the timed
// records as a JSON array. On failure: the error's default textual form on
// standard error, nothing on standard output, status 1.
QCoro::Task<int> runQualitySelfCheck();
// The same with a given runtime and model folder.
QCoro::Task<int> runQualitySelfCheck(LocalRuntime &runtime, QString directory);
