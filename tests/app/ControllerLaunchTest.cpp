/*
 * Tests the controller's launch and quit behaviour through the ControllerScene fixture. It covers
 * which windows open at start, how shortcuts register and fall back, where menu commands run, and
 * how long quitting waits. Table-driven tests reuse one fixture, so each row resets the fakes and
 * settings it depends on and drops the controller at its end before the next row launches. Quit
 * tests connect to quitApproved after launch and record how often and at what fake-clock time
 * approval came, so they can check it fires once and within Controller::quitBudget.
 */
#include "tests/app/ControllerScene.h"

namespace {

using Answer = Controller::QuitAnswer;

class Launch : public ControllerScene {
public:
    QString menuTitle(size_t row) const { return ui.statusMenu.at(row).title; }
};

TEST_F(Launch, OpensTheHomeWindowOnTheFirstRunOrWithoutPermissionAndShowsTheSampleOnRequest)
{
    // Each row gives the launch conditions, then the expected home window, sample popup and number
    // of permission prompts. The demo and expanded states are expected to follow whether the
    // sample shows.
    struct Case {
        const char *name;
        bool firstRun;
        bool trusted;
        QStringList arguments;
        bool homeOpens;
        bool sampleShows;
        int permissionRequests;
    };
    // The sample needs both exact flags, --preview and --expanded, and it keeps the home window
    // closed even on a first run. "--preview=1" shows nothing, and only the untrusted returning
    // user gets one permission request.
    const Case cases[] = {
        {"first run", true, true, {}, true, false, 0},
        {"returning user", false, true, {}, false, false, 0},
        {"returning user without permission", false, false, {}, true, false, 1},
        {"first run with the expanded sample", true, true, {"--preview", "--expanded"}, false, true, 0},
        {"sample flags need exact spelling", false, true, {"--preview=1"}, false, false, 0},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh fake interface and empty settings keep windows and stored values such as
        // hasLaunched from a previous row out of this one.
        ui = FakeUserInterface(fake.journal, fake.workspace);
        settings.clear();
        fake.trust.trusted = test.trusted;
        // Since a request never grants permission here, the request count alone shows whether the
        // launch asked.
        fake.trust.grantsOnRequest = false;
        fake.trust.requests = 0;
        launch(QStringList{QStringLiteral("velmora")} + test.arguments, test.firstRun);
        EXPECT_EQ(ui.homeVisible, test.homeOpens);
        EXPECT_EQ(ui.popupVisible, test.sampleShows);
        EXPECT_EQ(state().isDemo(), test.sampleShows);
        EXPECT_EQ(state().expanded(), test.sampleShows);
        EXPECT_EQ(fake.trust.requests, test.permissionRequests);
        // Whatever the row, launching leaves hasLaunched stored as true.
        EXPECT_TRUE(settings.value(QStringLiteral("hasLaunched")).toBool());
        controller.reset();
    }
}

TEST_F(Launch, RegistersTheShortcutsBuildsTheMenusAndLogsTheStart)
{
    launch();
    // The status menu's first and third titles carry the Alt shortcuts of translation and
    // proofreading.
    EXPECT_EQ(fake.hotkeys.registered.size(), 3u);
    EXPECT_TRUE(ui.popupCreated);
    ASSERT_EQ(ui.statusMenu.size(), 9u);
    EXPECT_EQ(menuTitle(0), QStringLiteral("Перевести выделенное    Alt+T"));
    EXPECT_EQ(menuTitle(2), QStringLiteral("Проверить английский    Alt+P"));
    ASSERT_EQ(ui.mainMenu.size(), 2u);
    EXPECT_EQ(ui.mainMenu[1].title, QStringLiteral("Правка"));
    // The logged version comes from the build's VELMORA_VERSION macro.
    EXPECT_EQ(loggedEvents(QStringLiteral("application_started")),
              QStringList{QStringLiteral("application_started version=%1 accessibility=true")
                              .arg(QStringLiteral(VELMORA_VERSION))});
    EXPECT_EQ(provision->prepares, 1) << "the model is prepared at every launch";

    // Hotkeys are pressed by their registration number: 1 starts translation and 3 proofreading.
    // The test waits for the translation to be ready before pressing the third.
    fake.hotkeys.press(1);
    EXPECT_EQ(state().mode(), Mode::translation);
    ASSERT_TRUE(runUntil([&] { return isReady(); }));
    fake.hotkeys.press(3);
    EXPECT_EQ(state().mode(), Mode::proofreading);
}

TEST_F(Launch, ShortcutRegistrationFallsBackOnlyFromAltAndWarns)
{
    using Combination = FakeHotkeyService::Combination;
    const Combination altT{u't', Qt::AltModifier};
    const Combination ctrlAltT{u't', Qt::ControlModifier | Qt::AltModifier};
    const Combination altP{u'p', Qt::AltModifier};
    const QString taken = QStringLiteral("Не удалось зарегистрировать комбинации. Выбери другой вариант или освободи "
                                         "их в другом приложении.");
    const QString fellBack = QStringLiteral("Alt+T занят другим приложением. Используются Ctrl+Alt+T и Ctrl+Alt+Shift+T.");
    const QString proofreading =
        QStringLiteral("Сочетание для проверки английского занято. Проверка доступна через меню Velmora.");
    const QString noShortcuts = QStringLiteral(
        "Этот сеанс не даёт приложениям общих сочетаний клавиш: назначь в настройках клавиатуры "
        "команды velmora --trigger read, replace и proofread.");
    // style is the style expected after launch and written back to settings. An empty warning
    // means none may be shown; sessionOffersShortcuts defaults to true, so only the last row
    // overrides it.
    struct Case {
        const char *name;
        const char *chosen;
        std::set<Combination> held;
        ShortcutStyle style;
        std::optional<QString> warning;
        std::optional<QString> proofreadingWarning;
        const char *firstMenuTitle;
        bool sessionOffersShortcuts = true;
    };
    // Traced rows: with option chosen and Alt+T held, it falls back to Ctrl+Alt+T with the
    // fellBack warning. With both Alt+T and Ctrl+Alt+T held, it stays on option, warns taken and
    // warns for proofreading. With controlOption chosen and Ctrl+Alt+T held, there is no fallback
    // to Alt. A session without shortcuts leaves the menu title without a key.
    const Case cases[] = {
        {"all free", "option", {}, ShortcutStyle::option, {}, {}, "Перевести выделенное    Alt+T"},
        {"Alt+T held", "option", {altT}, ShortcutStyle::controlOption, fellBack, {},
         "Перевести выделенное    Ctrl+Alt+T"},
        {"Alt and Ctrl+Alt held", "option", {altT, ctrlAltT}, ShortcutStyle::option, taken, proofreading,
         "Перевести выделенное    Alt+T"},
        {"Ctrl+Alt held", "controlOption", {ctrlAltT}, ShortcutStyle::controlOption, taken, proofreading,
         "Перевести выделенное    Ctrl+Alt+T"},
        {"only proofreading held", "option", {altP}, ShortcutStyle::option, {}, proofreading,
         "Перевести выделенное    Alt+T"},
        {"session without shortcuts", "option", {}, ShortcutStyle::option, noShortcuts, {}, "Перевести выделенное",
         false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        settings.setValue(QStringLiteral("shortcutStyle"), QLatin1String(test.chosen));
        fake.hotkeys.available = test.sessionOffersShortcuts;
        fake.hotkeys.taken = test.held;
        // The hotkey fake persists across rows, so its registrations are cleared; taken lists the
        // combinations other applications hold.
        fake.hotkeys.registered.clear();
        launch();
        EXPECT_EQ(controller->preferences().shortcutStyle(), test.style);
        // The resulting style is stored under its raw value, so a fallback replaces the user's
        // choice in settings.
        EXPECT_EQ(settings.value(QStringLiteral("shortcutStyle")).toString(), test.style.rawValue());
        EXPECT_EQ(controller->preferences().shortcutWarning(), test.warning);
        EXPECT_EQ(controller->preferences().proofreadingShortcutWarning(), test.proofreadingWarning);
        EXPECT_EQ(menuTitle(0), QString::fromUtf8(test.firstMenuTitle));
        EXPECT_EQ(controller->preferences().sessionOffersShortcuts(), test.sessionOffersShortcuts);
        controller.reset();
    }
}

TEST_F(Launch, AMenuCommandFromVelmorasOwnWindowRunsInThePreviousApplication)
{
    launch();
    // Opening settings brings Velmora's window forward, and the editor that was in front is
    // remembered as the previous application.
    controller->run(Command::settings);
    EXPECT_TRUE(ui.homeVisible);
    ASSERT_EQ(controller->navigation().previousApplication()->processId, editorPid);

    // A menu command from Velmora's own window hides it, reactivates the editor and reads the
    // selection there.
    ui.runMenuCommand(Command::read);
    EXPECT_FALSE(ui.homeVisible);
    EXPECT_EQ(fake.workspace.activated, std::vector<qint64>{editorPid});
    ASSERT_TRUE(runUntil([&] { return isReady(); }));
    EXPECT_EQ(state().source(), QStringLiteral("hello to everyone"));
}

TEST_F(Launch, AMenuCommandWithNoOtherApplicationEverInFrontDoesNothing)
{
    // Velmora itself is frontmost from the start, so no other application was ever in front to
    // return to.
    fake.workspace.frontmost = RunningApplication{fake.workspace.ownPid, {}, QStringLiteral("velmora")};
    launch();
    controller->run(Command::settings);
    // With the journal emptied, any entry after the command would show it ran somewhere.
    fake.journal.entries.clear();
    ui.runMenuCommand(Command::proofread);
    runFor(20);
    EXPECT_TRUE(fake.journal.entries.isEmpty()) << fake.journal.entries.join(u'\n').toStdString();
    EXPECT_TRUE(ui.homeVisible);
}

TEST_F(Launch, LaunchingAgainOpensTheHomeWindowUnlessThePopupIsShown)
{
    launch();
    // While the sample popup shows, relaunching leaves the home window closed.
    controller->translation().showSample(false);
    controller->reopen();
    EXPECT_FALSE(ui.homeVisible);
    EXPECT_TRUE(ui.popupVisible);

    ui.dismissPopup(true);
    // Once the popup is dismissed, relaunching opens the home window.
    controller->reopen();
    EXPECT_TRUE(ui.homeVisible);
}

TEST_F(Launch, GrantedPermissionClosesTheHomeWindowOnceTheModelIsReadyButNeverTheWelcome)
{
    struct Case {
        const char *name;
        bool firstRun;
        bool ready;
        bool homeStays;
    };
    // The home window closes on the grant only for a returning user whose model is ready. It stays
    // while the model downloads, and it always stays on the first run.
    for (const Case &test : {Case{"model ready", false, true, false}, Case{"model downloading", false, false, true},
                             Case{"first run, model ready", true, true, true}}) {
        SCOPED_TRACE(test.name);
        ui = FakeUserInterface(fake.journal, fake.workspace);
        settings.clear();
        // Keeping the download going leaves the model not ready during this row.
        if (!test.ready)
            keepDownloading();
        fake.trust.trusted = false;
        fake.trust.grantsOnRequest = false;
        launch({QStringLiteral("velmora")}, test.firstRun, test.ready);
        const qsizetype changes = loggedEvents(QStringLiteral("accessibility_changed")).size();
        ASSERT_TRUE(ui.homeVisible);
        // A poll while still untrusted changes nothing.
        controller->pollPermission();
        EXPECT_TRUE(ui.homeVisible);

        fake.trust.trusted = true;
        controller->pollPermission();
        // Polling twice after the grant checks that the change is handled and logged once, not
        // once per poll.
        controller->pollPermission();
        EXPECT_EQ(ui.homeVisible, test.homeStays);
        EXPECT_TRUE(controller->preferences().accessibilityGranted());
        const QStringList changed = loggedEvents(QStringLiteral("accessibility_changed"));
        EXPECT_EQ(changed.size(), changes + 1) << "logged once, when it changed";
        EXPECT_EQ(changed.last(), QStringLiteral("accessibility_changed enabled=true"));
        controller.reset();
    }
}

class Quit : public ControllerScene {
public:
    void watch()
    {
        // approvals is the connection's context, so the handler is disconnected when the fixture
        // is destroyed.
        QObject::connect(controller.get(), &Controller::quitApproved, &approvals, [this] {
            ++approved;
            approvedAt = fake.clock.elapsed();
        });
    }

    QObject approvals;
    int approved = 0;
    // Stays -1 until the first approval.
    double approvedAt = -1;
};

TEST_F(Quit, WithNothingRunningTheAnswerIsImmediate)
{
    launch();
    controller->translation().showSample(false);
    watch();
    // An immediate answer lets requestQuit approve synchronously, without entering the quitting
    // state.
    EXPECT_EQ(controller->beginQuit(), Answer::now);
    controller->requestQuit();
    EXPECT_EQ(approved, 1);
    EXPECT_FALSE(controller->isQuitting());
}

TEST_F(Quit, DuringADownloadItWaitsForTheCancelledPreparation)
{
    keepDownloading();
    launch({QStringLiteral("velmora")}, false, false);
    watch();
    const double start = fake.clock.elapsed();
    controller->requestQuit();
    EXPECT_TRUE(controller->isQuitting());
    // The stop token handed to the preparation carries the cancellation.
    EXPECT_TRUE(provision->lastStop.stop_requested()) << "the download is cancelled";
    EXPECT_EQ(approved, 0);
    ASSERT_TRUE(runUntil([&] { return approved > 0; }));
    EXPECT_LE(approvedAt - start, Controller::quitBudget);
    // Running on past the approval checks that neither the ended preparation nor the deadline
    // approves a second time.
    runFor(20);
    EXPECT_EQ(approved, 1) << "the waiting and the deadline answer once between them";
    EXPECT_FALSE(controller->engine().status().preparationID()) << "the preparation ended";
}

TEST_F(Quit, DuringAReplacementTheClipboardIsRestoredFirst)
{
    launch();
    watch();
    // The user quits the moment the paste is under way.
    std::vector<Answer> answers;
    double start = 0;
    const auto paste = fake.keyboard.onCommand;
    // Wraps the fake keyboard's handler so the quit arrives at the moment the paste key is sent.
    fake.keyboard.onCommand = [&](CommandKey key) {
        paste(key);
        // The empty check limits the two quit questions to the first paste.
        if (key == CommandKey::paste && answers.empty()) {
            start = fake.clock.elapsed();
            answers.push_back(controller->beginQuit());
            answers.push_back(controller->beginQuit());
        }
    };
    controller->run(Command::replace);
    ASSERT_TRUE(runUntil([&] { return approved > 0; }));
    EXPECT_EQ(answers, (std::vector<Answer>{Answer::later, Answer::later})) << "asked twice";
    EXPECT_FALSE(ui.popupVisible);
    // Approval comes only after the user's clipboard is back and no cleanup is pending; the
    // replacement is never logged as completed.
    EXPECT_EQ(fake.clipboard.contents, usersClipboard);
    EXPECT_FALSE(controller->selection().hasPendingClipboardCleanup());
    // The virtual clock wakes the deadline as soon as nothing earlier sleeps,
    // so which of the two answers is not the point here; the desktop test
    // quits on the real clock.
    EXPECT_LE(approvedAt - start, Controller::quitBudget);
    EXPECT_TRUE(loggedEvents(QStringLiteral("replacement_completed")).isEmpty());
    runFor(20);
    EXPECT_EQ(approved, 1);

    // Velmora ends: the shortcuts are given back.
    controller->aboutToQuit();
    // Ending Velmora gives every shortcut back.
    EXPECT_TRUE(fake.hotkeys.registered.empty());
}

// A download that does not react to cancellation.
class StubbornProvision final : public ModelProvision {
public:
    QString revision() const override { return QStringLiteral("stubborn"); }
    // Awaits a completion that this class never completes and ignores the stop token, so the
    // preparation does not end on its own.
    QCoro::Task<QString> prepare(Progress, std::stop_token) override
    {
        const Completion<QString> never = m_never;
        co_return co_await never.wait();
    }
    void invalidateVerification() override {}
    QCoro::Task<bool> filesIntact(std::stop_token) override { co_return true; }

private:
    Completion<QString> m_never;
};

TEST_F(Quit, NeverWaitsLongerThanThreeSeconds)
{
    // Replaces the provision before launch so the controller prepares with the stubborn one.
    provisionOwner = std::make_unique<StubbornProvision>();
    launch({QStringLiteral("velmora")}, false, false);
    watch();
    const double start = fake.clock.elapsed();
    controller->requestQuit();
    ASSERT_TRUE(runUntil([&] { return approved > 0; }));
    // Exactly the budget: only the deadline can approve, since the preparation never finishes.
    EXPECT_DOUBLE_EQ(approvedAt - start, Controller::quitBudget);
    EXPECT_FALSE(controller->isQuitting());
}

} // namespace
