#pragma once

#include <benchmark/benchmark.h>

#include <vector>

// Shared by the benchmarks that run on the virtual test desktop.
namespace DesktopBenchmark {

// Makes the widget application the desktop benchmarks need, once; false,
// with the benchmark marked as skipped, when there is no test desktop.
bool startOnTestDesktop(benchmark::State &state);
// Median, minimum and maximum of the timed samples, in milliseconds.
void reportMilliseconds(benchmark::State &state, const std::vector<double> &seconds);

} // namespace DesktopBenchmark
