// Time from a hot-key press to SelectionService::read returning, on the
// virtual test desktop against the GTK 3 and Qt 6 target windows. Run it
// there: tools/test-desktop/with-test-desktop build/…/velmora-bench
//   --benchmark_filter=HotkeyToRead
#include "DesktopBenchmark.h"
#include "platform/linux/x11/X11Platform.h"
#include "selection/SelectionService.h"
#include "shortcuts/Hotkeys.h"
#include "state/VelmoraError.h"
#include "tools/test-desktop/OtherXClient.h"
#include "tools/test-desktop/TargetApplication.h"
#include "tools/test-desktop/WaitUntil.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

namespace {

using Toolkit = TargetApplication::Toolkit;

// The number of timed presses, given to each benchmark as its iteration count.
constexpr int reads = 50;

// Measures from the sincePress.start() in the hot-key handler to the read's return; a VelmoraError
// sets `failed` instead of `seconds`, so the waiting loop ends either way.
QCoro::Task<> timedRead(SelectionService &service, QElapsedTimer &sincePress, std::optional<double> &seconds,
                        bool &failed)
{
    try {
        co_await service.read(std::nullopt, {});
        seconds = sincePress.nsecsElapsed() / 1e9;
    } catch (const VelmoraError &) {
        failed = true;
    }
}

// Each iteration shows and selects text in the target window, has another X client type Alt+T, and
// waits up to 10 s for the hot-key handler's read to finish.
void hotkeyToRead(benchmark::State &state, Toolkit toolkit)
{
    if (!DesktopBenchmark::startOnTestDesktop(state))
        return;
    X11Platform backEnd;
    SelectionService service(backEnd.platform());
    Hotkeys hotkeys(backEnd.platform().hotkeys);
    if (!hotkeys.registerStyle(ShortcutStyle::option)) {
        state.SkipWithError("the hot keys are taken");
        return;
    }
    TargetApplication target(toolkit);
    QElapsedTimer sincePress;
    std::optional<double> seconds;
    bool failed = false;
    // Holds the latest read's task object; the next press's emplace replaces it.
    std::optional<QCoro::Task<>> reading;
    hotkeys.onCommand = [&](Command) {
        sincePress.start();
        reading.emplace(timedRead(service, sincePress, seconds, failed));
    };
    std::vector<double> samples;
    for (auto _ : state) {
        target.show("entry", QStringLiteral("Measure the time to read this selection, please."),
                    QStringLiteral("read this selection"));
        // Cleared before the press so a previous iteration's value is not taken for this one.
        seconds.reset();
        // Typed by another client that holds T for 80 ms; the read waits
        // for Alt to be released, as it does for a person.
        OtherXClient::type(QStringLiteral("alt+t"));
        // `failed` is never reset, but once it is set the loop ends, so it does not need to be; a
        // timeout and a failed read end the loop in the same way.
        if (!waitUntil([&] { return seconds.has_value() || failed; }, 10000) || failed) {
            state.SkipWithError("a read failed");
            break;
        }
        // With UseManualTime this press-to-read time, not the loop's wall time, is what the
        // benchmark reports.
        state.SetIterationTime(*seconds);
        samples.push_back(*seconds);
    }
    hotkeys.shutdown();
    DesktopBenchmark::reportMilliseconds(state, std::move(samples));
}

// BENCHMARK_CAPTURE passes the toolkit as the second argument of hotkeyToRead; Name replaces the
// generated name.
BENCHMARK_CAPTURE(hotkeyToRead, GTK, Toolkit::gtk)->Name("HotkeyToRead/GTK")->Iterations(reads)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hotkeyToRead, Qt, Toolkit::qt)->Name("HotkeyToRead/Qt")->Iterations(reads)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
