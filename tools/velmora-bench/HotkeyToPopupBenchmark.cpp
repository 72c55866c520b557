// Time from a real hot-key press to the popup's window mapped and painted,
// on the virtual test desktop. The press is timed by the X server (its raw
// key event, on the monotonic clock), the end by the card's first paint in
// the exposed window. Run it there: tools/test-desktop/with-test-desktop
//   build/…/velmora-bench --benchmark_filter=HotkeyToPopup
#include "DesktopBenchmark.h"
#include "platform/linux/x11/X11Platform.h"
#include "platform/linux/x11/X11Connection.h"
#include "platform/linux/x11/XInputGlobalMonitor.h"
#include "shortcuts/Hotkeys.h"
#include "state/PopupState.h"
#include "tools/test-desktop/OtherXClient.h"
#include "tools/test-desktop/WaitUntil.h"
#include "ui/PopupController.h"
#include "ui/PopupView.h"
#include "ui/TranslationPanel.h"

#include <QWindow>

#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

namespace {

constexpr int presses = 50;

// Notes the moment the card is painted while its window is on screen.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget &card) : m_card(card) { card.installEventFilter(this); }
    std::optional<VelmoraClock::Instant> at;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !at && m_card.window()->windowHandle() &&
            m_card.window()->windowHandle()->isExposed())
            at = VelmoraClock::Instant::now();
        return false;
    }

private:
    QWidget &m_card;
};

void hotkeyToPopup(benchmark::State &state)
{
    if (!DesktopBenchmark::startOnTestDesktop(state))
        return;
    X11Platform backEnd;
    Hotkeys hotkeys(backEnd.platform().hotkeys);
    if (!hotkeys.registerStyle(ShortcutStyle::option)) {
        state.SkipWithError("the hot keys are taken");
        return;
    }
    // A second observer of the whole desktop, for the press's own time stamp.
    XInputGlobalMonitor presses(X11Connection::fromApplication());
    std::optional<VelmoraClock::Instant> lastKeyDown;
    std::optional<VelmoraClock::Instant> pressedAt;
    presses.setHandler([&](const GlobalInputMonitor::Event &event) {
        if (event.kind == GlobalInputMonitor::Event::Kind::keyDown)
            lastKeyDown = event.time;
    });

    PopupState popup;
    const auto nothing = [] {};
    PopupController controller(popup, backEnd.platform(), nothing, nothing, nothing, nothing, nothing, nothing,
                               nothing);
    FirstPaint painted(*controller.panel().card());
    hotkeys.onCommand = [&](Command) {
        // The raw event of the key reaches us before the hot key does.
        pressedAt = lastKeyDown;
        popup.reset(QStringLiteral("Measure the time to show this popup."), AppLanguage::russian, false);
        controller.show(std::nullopt, false, true);
    };
    std::vector<double> samples;
    for (auto _ : state) {
        lastKeyDown.reset();
        pressedAt.reset();
        painted.at.reset();
        OtherXClient::type(QStringLiteral("alt+t"));
        if (!waitUntil([&] { return painted.at && pressedAt; }, 10000)) {
            state.SkipWithError("the popup did not appear");
            break;
        }
        const double seconds = painted.at->seconds - pressedAt->seconds;
        state.SetIterationTime(seconds);
        samples.push_back(seconds);
        controller.dismiss(false);
        waitUntil([&] { return !controller.panel().windowHandle()->isExposed(); }, 2000);
    }
    hotkeys.shutdown();
    DesktopBenchmark::reportMilliseconds(state, std::move(samples));
}

BENCHMARK(hotkeyToPopup)->Name("HotkeyToPopup")->Iterations(presses)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
