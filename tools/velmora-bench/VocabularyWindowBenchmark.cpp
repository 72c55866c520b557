#include "BenchmarkVocabulary.h"
#include "async/TaskHandle.h"
#include "ui/VocabularyView.h"
#include "vocabulary/VocabularyStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>

namespace {

void startWidgets()
{
    static int argc = 1;
    static char name[] = "velmora-bench";
    static char *argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qApp)
        new QApplication(argc, argv);
}

// Runs the event loop until `done`, starting `work` from inside it; the
// longest time the loop did not get round to a zero timer is how long the
// main thread was blocked, in seconds.
double longestStall(const std::function<void()> &work, const std::function<bool()> &done)
{
    QElapsedTimer clock;
    double longest = 0;
    qint64 last = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, double(now - last) / 1e9);
        last = now;
    });
    tick.start(0);
    clock.start();
    QTimer::singleShot(0, work);
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
    return std::max(longest, double(clock.nsecsElapsed() - last) / 1e9);
}

// Opening the dictionary window on a large vocabulary: the view is made,
// shown and painted once.
void VocabularyWindowOpen(benchmark::State &state)
{
    startWidgets();
    const QTemporaryDir folder;
    VocabularyStore store(BenchmarkVocabulary::write(folder, int(state.range(0))));
    for (auto _ : state) {
        VocabularyView view(store, {});
        view.resize(900, 600);
        view.show();
        benchmark::DoNotOptimize(view.grab());
        state.PauseTiming();
        view.hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// One save while the dictionary window shows the vocabulary; the counter
// stall_ms is the longest the main thread could not answer meanwhile.
void VocabularySaveWithWindowOpen(benchmark::State &state)
{
    startWidgets();
    const QTemporaryDir folder;
    VocabularyStore store(BenchmarkVocabulary::write(folder, int(state.range(0))));
    VocabularyView view(store, {});
    view.resize(900, 600);
    view.show();
    view.grab();
    double stall = 0;
    int round = 0;
    for (auto _ : state) {
        VocabularyEntry entry;
        entry.id = QUuid::createUuid();
        entry.source = QStringLiteral("benchmark save %1").arg(round++);
        entry.translation = QStringLiteral("сохранение");
        entry.sourceLanguage = QStringLiteral("en");
        entry.createdAt = entry.updatedAt = QDateTime::currentDateTimeUtc();
        bool saved = false;
        stall = std::max(stall, longestStall(
                                    [&] {
                                        TaskHandle::start([&](std::stop_token) -> QCoro::Task<> {
                                            co_await store.save(entry);
                                            saved = true;
                                        });
                                    },
                                    [&] { return saved; }));
    }
    state.counters["stall_ms"] = stall * 1e3;
}

} // namespace

BENCHMARK(VocabularyWindowOpen)->Arg(70000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(VocabularySaveWithWindowOpen)->Arg(70000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
