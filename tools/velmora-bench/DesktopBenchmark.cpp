/*
 * Two helpers for the desktop benchmarks: one skips a benchmark without a test desktop and
 * otherwise creates the single QApplication, the other turns per-iteration seconds into
 * millisecond counters.
 */
#include "DesktopBenchmark.h"

#include "Median.h"
#include "tools/test-desktop/TestDesktop.h"

#include <QApplication>

#include <algorithm>

namespace DesktopBenchmark {

bool startOnTestDesktop(benchmark::State &state)
{
    if (const auto reason = missingTestDesktop()) {
        state.SkipWithError(reason->toStdString().c_str());
        return false;
    }
    // Static because QApplication keeps referring to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "velmora-bench";
    static char *argv[] = {name, nullptr};
    // Later benchmarks reuse the application the first one made.
    if (!qApp)
        new QApplication(argc, argv);
    return true;
}

void reportMilliseconds(benchmark::State &state, const std::vector<double> &seconds)
{
    // With no samples no counters are set, since min_element and max_element would return end().
    if (seconds.empty())
        return;
    state.counters["median_ms"] = median(seconds) * 1e3;
    state.counters["min_ms"] = *std::min_element(seconds.begin(), seconds.end()) * 1e3;
    state.counters["max_ms"] = *std::max_element(seconds.begin(), seconds.end()) * 1e3;
}

} // namespace DesktopBenchmark
