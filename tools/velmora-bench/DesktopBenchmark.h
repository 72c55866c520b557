#pragma once

#include <benchmark/benchmark.h>

#include <vector>

// Shared by the benchmarks that run on the virtual test desktop.
namespace DesktopBenchmark {

// The widget application the desktop benchmarks need, made once.
void ensureApplication();
// Median, minimum and maximum of the timed samples, in milliseconds.
void reportMilliseconds(benchmark::State &state, const std::vector<double> &seconds);

} // namespace DesktopBenchmark
