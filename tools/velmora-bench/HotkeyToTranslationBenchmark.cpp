// The whole application on the test desktop: from the Alt+T press to the
// popup shown, the selection read and the translation shown, for a ten-word
// selection in the GTK 3 target window, and the application's resident
// memory with the model loaded. The model is a folder given in
// VELMORA_BENCH_MODEL (the synthetic 4B model, or the known-answer model).
//   VELMORA_BENCH_MODEL=DIR tools/test-desktop/with-test-desktop
//       build/…/velmora-bench --benchmark_filter=HotkeyToTranslation
#include "DesktopBenchmark.h"
#include "Median.h"
#include "app/Controller.h"
#include "app/DesktopUserInterface.h"
#include "engine/LlmLanguageModel.h"
#include "engine/TranslationEngine.h"
#include "platform/linux/LinuxPlatform.h"
#include "tools/test-desktop/OtherXClient.h"
#include "tools/test-desktop/TargetApplication.h"
#include "tools/test-desktop/WaitUntil.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <map>
#include <vector>

namespace {

constexpr int translations = 5;

// The model folder as it is, without download or verification.
class FolderProvision final : public ModelProvision {
public:
    explicit FolderProvision(QString folder) : m_folder(std::move(folder)) {}
    QString revision() const override { return m_folder; }
    QCoro::Task<QString> prepare(Progress, std::stop_token) override { co_return m_folder; }
    void invalidateVerification() override {}
    QCoro::Task<bool> filesIntact(std::stop_token) override { co_return true; }

private:
    QString m_folder;
};

// The resident memory of this process in MiB.
double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

void hotkeyToTranslation(benchmark::State &state)
{
    const QString model = qEnvironmentVariable("VELMORA_BENCH_MODEL");
    if (model.isEmpty()) {
        state.SkipWithError("VELMORA_BENCH_MODEL names no model folder");
        return;
    }
    if (!DesktopBenchmark::startOnTestDesktop(state))
        return;
    QTemporaryDir settingsFolder;
    QSettings settings(settingsFolder.filePath(QStringLiteral("Velmora.conf")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("hasLaunched"), true);

    LinuxPlatform backEnd;
    const Platform platform = backEnd.platform();
    DesktopUserInterface ui(platform);
    Controller controller(platform,
                          std::make_unique<TranslationEngine>(std::make_unique<FolderProvision>(model),
                                                              LlmLanguageModel::load),
                          settings, ui);
    controller.launch({QStringLiteral("velmora-bench")});
    const auto isReady = [&] {
        return controller.engine().status().phase().kind == LocalModelStatus::Phase::Kind::ready;
    };
    if (!waitUntil(isReady, 600000)) {
        state.SkipWithError("the model did not load");
        return;
    }

    const double loadedMiB = residentMiB();

    // Stage times in seconds after the press.
    QElapsedTimer sincePress;
    std::map<const char *, double> stamps;
    const auto stamp = [&](const char *stage) {
        if (!stamps.contains(stage))
            stamps[stage] = sincePress.nsecsElapsed() / 1e9;
    };
    const auto run = controller.hotkeys().onCommand;
    controller.hotkeys().onCommand = [&](Command command) {
        sincePress.start();
        stamps.clear();
        run(command);
        stamp("popup");
    };
    PopupState &popup = controller.state();
    QObject::connect(&popup, &PopupState::sourceChanged, &popup, [&] {
        if (!popup.source().isEmpty())
            stamp("read");
    });
    QObject::connect(&popup, &PopupState::phaseChanged, &popup, [&] {
        if (popup.phase() != PopupState::Phase::makeLoading())
            stamp("shown");
    });

    TargetApplication target(TargetApplication::Toolkit::gtk);
    std::map<const char *, std::vector<double>> samples;
    int failures = 0;
    for (auto _ : state) {
        // Ten words, different each time so no cached translation answers.
        const QString words = QStringLiteral("Please send me the report about project %1 before Friday")
                                  .arg(samples["shown"].size() + 1);
        target.show(QStringLiteral("entry"), words + QStringLiteral(", thanks."), words);
        OtherXClient::type(QStringLiteral("alt+t"));
        if (!waitUntil([&] { return stamps.contains("shown"); }, 600000)) {
            state.SkipWithError("no translation was shown");
            break;
        }
        failures += popup.phase() != PopupState::Phase::makeReady();
        state.SetIterationTime(stamps["shown"]);
        for (const auto &[stage, seconds] : stamps)
            samples[stage].push_back(seconds);
        controller.requests().renew();
        ui.dismissPopup(false);
    }
    controller.aboutToQuit();
    if (samples["shown"].empty())
        return;
    state.counters["popup_ms"] = median(samples["popup"]) * 1e3;
    state.counters["read_ms"] = median(samples["read"]) * 1e3;
    state.counters["shown_ms"] = median(samples["shown"]) * 1e3;
    state.counters["failures"] = failures;
    // The whole application idle with the model loaded, before and after
    // the translations (key/value memory above the cache's keep is given back).
    state.counters["idle_rss_mib"] = loadedMiB;
    state.counters["after_rss_mib"] = residentMiB();
}

BENCHMARK(hotkeyToTranslation)
    ->Name("HotkeyToTranslation")
    ->Iterations(translations)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
