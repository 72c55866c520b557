#include "vocabulary/VocabularyFile.h"
#include "vocabulary/VocabularyStore.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

// A vocabulary file of `count` entries, each with a sentence, an explanation
// and three examples: about 960 bytes an entry as the store writes it, more
// than the 560 of a reported 95 000-entry file of 53 MB.
QString writeVocabulary(const QTemporaryDir &folder, int count)
{
    QList<VocabularyEntry> entries;
    entries.reserve(count);
    const QDateTime time = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    for (int index = 0; index < count; ++index) {
        const QString number = QString::number(index);
        VocabularyEntry entry;
        entry.id = QUuid::createUuid();
        entry.source = QStringLiteral("expression ") + number;
        entry.translation = QStringLiteral("выражение ") + number;
        entry.sourceLanguage = QStringLiteral("en");
        entry.targetLanguage = AppLanguage::russian;
        entry.context = QStringLiteral("She used expression %1 in a sentence about her long day at work.").arg(number);
        entry.meaning = QStringLiteral("Значение выражения %1 в этом предложении.").arg(number);
        for (int example = 0; example < 3; ++example)
            entry.examples.append({QStringLiteral("Example %1 of expression %2.").arg(example).arg(number),
                                   QStringLiteral("Пример %1 выражения %2.").arg(example).arg(number)});
        entry.createdAt = entry.updatedAt = time.addSecs(index);
        entries.append(entry);
    }
    const QString path = folder.path() + QStringLiteral("/words.json");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(VocabularyFile::encode(entries)) < 0)
        qFatal("cannot write the benchmark vocabulary");
    return path;
}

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
    const QString path = writeVocabulary(folder, int(state.range(0)));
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
