#include "BenchmarkVocabulary.h"
#include "vocabulary/VocabularyStore.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

// VmHWM (the peak resident size) and VmRSS of this process, in bytes.
long long statusBytes(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ':';
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::stoll(line.substr(prefix.size())) * 1024;
    }
    return 0;
}

// Lets VmHWM start again from the current resident size.
void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The store's load — read, decode, check, sort — as it runs on the worker
// thread of a background load (the same code a synchronous load runs).
// Counters: the file's size and the peak memory above the resident size
// before the load.
void VocabularyLoad(benchmark::State &state)
{
    const QTemporaryDir folder;
    const QString path = BenchmarkVocabulary::write(folder, int(state.range(0)));
    long long peakAbove = 0;
    for (auto _ : state) {
        resetPeakMemory();
        const long long before = statusBytes("VmRSS");
        const VocabularyStore store(path);
        if (store.loadError() || store.entries().size() != state.range(0))
            state.SkipWithError("the vocabulary did not load");
        benchmark::DoNotOptimize(store.entries().data());
        peakAbove = std::max(peakAbove, statusBytes("VmHWM") - before);
    }
    state.counters["file_MB"] = double(QFile(path).size()) / 1e6;
    state.counters["peak_MB"] = double(peakAbove) / 1e6;
}

} // namespace

BENCHMARK(VocabularyLoad)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

namespace {

// Whether the popup's expression is saved: asked on the main thread at every
// translation.
void VocabularyEntryLookup(benchmark::State &state)
{
    const QTemporaryDir folder;
    const VocabularyStore store(BenchmarkVocabulary::write(folder, int(state.range(0))));
    VocabularyEntry unsaved;
    unsaved.source = QStringLiteral("an expression nobody saved");
    unsaved.translation = QStringLiteral("выражение");
    unsaved.sourceLanguage = QStringLiteral("en");
    unsaved.context = QStringLiteral("A sentence around an expression nobody saved.");
    for (auto _ : state)
        benchmark::DoNotOptimize(store.entry(unsaved));
}

} // namespace

BENCHMARK(VocabularyEntryLookup)->Arg(70000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
