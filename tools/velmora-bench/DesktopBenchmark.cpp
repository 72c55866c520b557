#include "DesktopBenchmark.h"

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

void reportMilliseconds(benchmark::State &state, std::vector<double> seconds)
{
    if (seconds.empty())
        return;
    std::sort(seconds.begin(), seconds.end());
    state.counters["median_ms"] = seconds[seconds.size() / 2] * 1e3;
    state.counters["min_ms"] = seconds.front() * 1e3;
    state.counters["max_ms"] = seconds.back() * 1e3;
}

} // namespace DesktopBenchmark
