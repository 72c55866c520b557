#include "DesktopBenchmark.h"

#include "Median.h"

#include <QApplication>

#include <algorithm>

namespace DesktopBenchmark {

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "velmora-bench";
    static char *argv[] = {name, nullptr};
    if (!qApp)
        new QApplication(argc, argv);
}

void reportMilliseconds(benchmark::State &state, const std::vector<double> &seconds)
{
    if (seconds.empty())
        return;
    state.counters["median_ms"] = median(seconds) * 1e3;
    state.counters["min_ms"] = *std::min_element(seconds.begin(), seconds.end()) * 1e3;
    state.counters["max_ms"] = *std::max_element(seconds.begin(), seconds.end()) * 1e3;
}

} // namespace DesktopBenchmark
