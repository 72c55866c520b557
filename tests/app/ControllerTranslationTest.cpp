/*
 * Tests the translation workflows of the controller: read, translate-and-replace, copy, retry, the
 * built-in sample and shortcuts during quit. Each test launches through ControllerScene, starts a
 * command or calls a sub-controller directly, and pumps the Qt event loop until the popup state
 * settles. It then checks the PopupState, the fake journal's popup lines, the clipboard and the
 * log events. The scripted model answers "Translate to X." prompts with "[X] text", so every shown
 * translation records which language was asked for. A global IsolatedHome environment is
 * registered once for the whole test program.
 */
#include "tests/app/ControllerScene.h"

#include "state/VelmoraError.h"

namespace {

// gtest takes ownership of the environment. The pointer exists only so that the registration runs
// during static initialisation, before any test.
const auto *const home = testing::AddGlobalTestEnvironment(new IsolatedHome);

class Translation : public ControllerScene {};

TEST_F(Translation, ReadShowsTheTranslationBesideTheSelectionAndGivesTheClipboardBack)
{
    launch();
    controller->run(Command::read);
    EXPECT_EQ(state().phase(), Phase::makeLoading());
    // The popup appears at once in its loading form, before the selection's position is known.
    EXPECT_TRUE(fake.journal.contains(QStringLiteral("popup show anchor=none centered=false loading=true")));
    ASSERT_TRUE(runUntil([&] { return settled(); }));

    EXPECT_EQ(state().phase(), Phase::makeReady());
    EXPECT_EQ(state().source(), QStringLiteral("hello to everyone"));
    // answer() takes the prompt up to its first '.' and drops the 13 characters of "Translate to
    // ", so "Translate to Russian." gives "[Russian]".
    EXPECT_EQ(state().translation(), QStringLiteral("[Russian] hello to everyone"));
    EXPECT_EQ(state().targetLanguage(), QStringLiteral("RU"));
    EXPECT_EQ(state().mode(), Mode::translation);
    // The anchor 100,200 is the field rectangle's origin set in SetUp.
    EXPECT_TRUE(fake.journal.contains(QStringLiteral("popup show anchor=100,200 centered=false loading=false")));
    EXPECT_EQ(fake.clipboard.contents, usersClipboard);
    EXPECT_EQ(controller->learning().nativeLanguage(), AppLanguage::russian);

    const QStringList presented = loggedEvents(QStringLiteral("loading_window_presented"));
    ASSERT_EQ(presented.size(), 1);
    // The duration is printed with exactly three decimals, and the source application is named
    // "editor".
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^loading_window_presented duration=\\d+\\.\\d{3} seconds "
                                                  "replacement=false source_app=editor$"))
                    .match(presented.front())
                    .hasMatch())
        << presented.front().toStdString();
    // The editor's accessibility gives its selection, so nothing is copied.
    EXPECT_EQ(loggedEvents(QStringLiteral("selection_read")),
              (QStringList{QStringLiteral("selection_read route=accessibility"),
                           QStringLiteral("selection_read characters=17")}));
}

// The second read starts before the first has reached the model.
TEST_F(Translation, OfTwoQuickReadsOnlyTheSecondShowsAndTheFirstFailsSilently)
{
    launch();
    controller->run(Command::read);
    select(QStringLiteral("see you soon"));
    controller->run(Command::read);
    ASSERT_TRUE(runUntil([&] { return settled(); }));
    // The extra 30 ms lets the cancelled first request run out, so a late failure log or a second
    // generation would be counted.
    runFor(30);

    EXPECT_EQ(state().source(), QStringLiteral("see you soon"));
    EXPECT_EQ(state().translation(), QStringLiteral("[Russian] see you soon"));
    // Only one translation reaches the model, yet both reads present a loading window.
    EXPECT_EQ(generations(QStringLiteral("Translate to")), 1u);
    EXPECT_TRUE(loggedEvents(QStringLiteral("workflow_failed")).isEmpty());
    EXPECT_EQ(loggedEvents(QStringLiteral("loading_window_presented")).size(), 2);
}

TEST_F(Translation, TranslateAndReplaceWritesIntoTheFieldAndClosesThePopup)
{
    // Replace translates into the writing language, so "de" asks for German. The next test,
    // without this setting, gets "[English]".
    settings.setValue(QStringLiteral("writingLanguage"), QStringLiteral("de"));
    launch();
    controller->run(Command::replace);
    EXPECT_EQ(state().mode(), Mode::replacement);
    // The wait ends on the first replacement_ event, whether it reports completion or failure.
    ASSERT_TRUE(runUntil([&] { return !loggedEvents(QStringLiteral("replacement_")).isEmpty(); }));

    // Only the selected words are replaced; the text around them stays.
    EXPECT_EQ(*editor.field->text, QStringLiteral("Say [German] hello to everyone to you. Bye."));
    EXPECT_EQ(state().phase(), Phase::makeReady());
    EXPECT_FALSE(ui.popupVisible);
    EXPECT_EQ(fake.clipboard.contents, usersClipboard);
    EXPECT_EQ(loggedEvents(QStringLiteral("replacement_completed")).size(), 1);
    // Translate-and-replace sends no context to the model.
    EXPECT_EQ(generations(QStringLiteral("Give a short English")), 0u);
}

TEST_F(Translation, AFieldThatRefusesTheTextKeepsTheTranslationWithANotice)
{
    launch();
    // The fake field ignores the paste, so the write-back is seen as having failed.
    editor.swallowsPaste = true;
    controller->run(Command::replace);
    ASSERT_TRUE(runUntil([&] { return !loggedEvents(QStringLiteral("replacement_")).isEmpty(); }));

    const QString message = VelmoraError::notEditable().description();
    EXPECT_EQ(state().phase(), Phase::makeReady());
    // Mode falls back from replacement to translation. The phase stays ready with a notice instead
    // of becoming a failure.
    EXPECT_EQ(state().mode(), Mode::translation);
    EXPECT_EQ(state().notice(), message);
    EXPECT_EQ(state().translation(), QStringLiteral("[English] hello to everyone"));
    EXPECT_TRUE(ui.popupVisible);
    EXPECT_EQ(loggedEvents(QStringLiteral("replacement_failed")), QStringList{QStringLiteral("replacement_failed reason=") + message});
    EXPECT_EQ(fake.clipboard.contents, usersClipboard);
}

TEST_F(Translation, FailuresShowTheirMessageAndLogTheirStage)
{
    struct Case {
        const char *name;
        std::function<void(ControllerScene &)> arrange;
        VelmoraError error;
        const char *stage;
    };
    // Each case gives a setup, the expected error and the stage named in the workflow_failed line.
    // The first case selects 10001 characters.
    const Case cases[] = {
        {"a selection one character too long",
         [](ControllerScene &scene) { scene.select(QString(10001, u'a')); }, VelmoraError::tooLong(), "selection"},
        {"a password field", [](ControllerScene &scene) { scene.editor.field->secure = true; },
         VelmoraError::secureField(), "selection"},
        {"an empty answer", [](ControllerScene &scene) { scene.model->enqueue(Reply::text("   ")); },
         VelmoraError::invalidResponse(), "translation"},
    };
    // All cases share one launch, so each one restores the default selection and a non-secure
    // field before its own setup.
    launch();
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        select(QStringLiteral("hello to everyone"));
        editor.field->secure = false;
        test.arrange(*this);
        controller->run(Command::read);
        ASSERT_TRUE(runUntil([&] { return settled(); }));
        const QString message = test.error.description();
        EXPECT_EQ(state().phase(), Phase::makeFailure(message));
        EXPECT_TRUE(ui.popupVisible);
        // Only the last workflow_failed line is compared, because earlier cases leave their lines
        // in the log.
        EXPECT_EQ(loggedEvents(QStringLiteral("workflow_failed")).last(),
                  QStringLiteral("workflow_failed stage=%1 reason=%2").arg(QLatin1String(test.stage), message));
    }
    EXPECT_FALSE(ui.homeVisible) << "trusted: the home window stays closed";
}

TEST_F(Translation, WithoutAccessibilityAFailureAlsoOpensTheHomeWindow)
{
    launch();
    // Without accessibility the keys still copy; here nothing is selected.
    fake.trust.trusted = false;
    // An empty range means the copy keystroke yields nothing, so the read fails.
    editor.field->selection = TextRange{0, 0};
    controller->run(Command::read);
    ASSERT_TRUE(runUntil([&] { return settled(); }));
    EXPECT_TRUE(hasFailed());
    // In this case the failure opens the home window and no popup.
    EXPECT_TRUE(ui.homeVisible);
    EXPECT_FALSE(ui.popupVisible);
}

TEST_F(Translation, CopyPutsTheTranslationOnTheClipboardAndResetsTheMarkAfterOneAndAHalfSeconds)
{
    launch();
    controller->translation().showSample(false);
    const double start = fake.clock.elapsed();
    std::vector<std::pair<double, bool>> marks;
    // Schedules a callback on the fake clock at that many seconds after start. It records whether
    // the copied mark is still set at that moment.
    const auto recordAt = [&](double seconds) {
        fake.clock.at(VelmoraClock::Instant{VirtualClock::start.seconds + start + seconds},
                      [&, seconds] { marks.emplace_back(seconds, state().copied()); });
    };
    recordAt(1.4);
    controller->translation().copy();
    EXPECT_TRUE(state().copied());
    EXPECT_EQ(fake.clipboard.plainText(), QStringLiteral("Давай на сегодня закончим"));
    ASSERT_TRUE(runUntil([&] { return !state().copied(); }));
    // On the virtual clock the mark clears at exactly 1.5 s, while the 1.4 s check still saw it
    // set.
    EXPECT_DOUBLE_EQ(fake.clock.elapsed() - start, 1.5);
    EXPECT_EQ(marks, (std::vector<std::pair<double, bool>>{{1.4, true}}));
}

TEST_F(Translation, AnOldCopyTimerLeavesTheMarkOfANewerRequestAlone)
{
    launch();
    controller->translation().showSample(false);
    const double start = fake.clock.elapsed();
    controller->translation().copy();
    // A new request with its own copy, one second later.
    fake.clock.after(1.0, [&] {
        controller->translation().showSample(false);
        EXPECT_FALSE(state().copied()) << "the new request's reset clears the mark";
        controller->translation().copy();
    });
    bool copiedAtTwo = false;
    fake.clock.after(2.0, [&] { copiedAtTwo = state().copied(); });
    // Waits past 2.0 s until the newer mark clears, at 2.5 s.
    ASSERT_TRUE(runUntil([&] { return fake.clock.elapsed() - start >= 2.0 && !state().copied(); }));
    EXPECT_TRUE(copiedAtTwo) << "the first timer fired at 1.5 with a stale request";
}

TEST_F(Translation, RetryRepeatsWhatFailed)
{
    struct Case {
        const char *name;
        std::function<void(PopupState &)> arrange;
        const char *expectedGeneration; // the system prompt's start; empty for none
        std::function<bool(ControllerScene &)> outcome;
    };
    // Each case writes PopupState directly; retry then chooses what to redo from that state alone.
    const Case cases[] = {
        {"proofreading", [](PopupState &s) { s.resetForProofreading(QStringLiteral("She has a cat.")); },
         "Correct the grammar",
         [](ControllerScene &c) { return c.isReady() && c.state().mode() == Mode::proofreading; }},
        {"a failed meaning",
         [](PopupState &s) {
             s.reset(QStringLiteral("hello"), AppLanguage::russian, false);
             s.setMeaningExpanded(true);
             s.setMeaningError(QStringLiteral("failed"));
         },
         "Explain the meaning", [](ControllerScene &c) { return c.state().meaning().has_value(); }},
        {"failed examples",
         [](PopupState &s) {
             s.reset(QStringLiteral("hello"), AppLanguage::russian, false);
             s.setExpanded(true);
             s.setExamplesError(QStringLiteral("failed"));
         },
         "You write usage examples", [](ControllerScene &c) { return c.state().examples().size() == 3; }},
        {"a failed translation",
         [](PopupState &s) {
             s.reset(QStringLiteral("good night"), AppLanguage::german, true);
             s.setPhase(Phase::makeFailure(QStringLiteral("failed")));
         },
         "Translate to German",
         [](ControllerScene &c) {
             return c.isReady() && c.state().translation() == QStringLiteral("[German] good night") &&
                    c.state().mode() == Mode::translation;
         }},
        {"nothing read",
         [](PopupState &s) {
             // An empty source leaves nothing to retry, so the popup is dismissed with cancel and
             // the home window opens.
             s.reset(QString(), AppLanguage::russian, false);
             s.setPhase(Phase::makeFailure(QStringLiteral("failed")));
         },
         "", [](ControllerScene &c) { return c.ui.homeVisible && !c.ui.popupVisible; }},
    };
    launch();
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        model->clearCalls();
        fake.journal.entries.clear();
        // The popup is forced visible so the nothing-read case can observe its dismissal.
        ui.popupVisible = true;
        test.arrange(state());
        controller->retry();
        ASSERT_TRUE(runUntil([&] { return test.outcome(*this); }));
        // A non-empty prompt start expects at least one matching generation. The empty one expects
        // no model call and a cancelling dismiss.
        if (*test.expectedGeneration) {
            EXPECT_GE(generations(QLatin1String(test.expectedGeneration)), 1u);
        } else {
            EXPECT_TRUE(model->calls().empty());
            EXPECT_TRUE(fake.journal.contains(QStringLiteral("popup dismiss cancel=true")));
        }
        // Renewing drops the current request so the next case starts with no leftover work.
        controller->requests().renew();
    }
}

TEST_F(Translation, RetryTranslatesTheShownTextAgainWithItsContextWithoutReading)
{
    launch();
    controller->run(Command::read);
    ASSERT_TRUE(runUntil([&] { return isReady(); }));
    const std::optional<QString> context = state().context();
    ASSERT_TRUE(context);
    const int copies = editor.copies;
    model->clearCalls();
    controller->retry();
    ASSERT_TRUE(runUntil([&] { return isReady(); }));
    EXPECT_EQ(state().translation(), QStringLiteral("[Russian] hello to everyone"));
    EXPECT_EQ(state().context(), context);
    EXPECT_EQ(editor.copies, copies) << "nothing is read again";
    // With the same text and context, the engine answers from its cache and the model gets no
    // call.
    EXPECT_TRUE(model->calls().empty()) << "the same text and context come from the engine's cache";
}

TEST_F(Translation, TheBuiltInSampleShowsCentredWithoutAnyModelWork)
{
    launch();
    // Passing true shows the sample centred, marked as demo and expanded, with three fixed
    // examples.
    controller->translation().showSample(true);
    EXPECT_EQ(state().phase(), Phase::makeReady());
    EXPECT_TRUE(state().isDemo());
    EXPECT_TRUE(state().expanded());
    EXPECT_EQ(state().source(), QStringLiteral("let’s call it a day"));
    EXPECT_EQ(state().sourceLanguage(), QStringLiteral("en"));
    ASSERT_EQ(state().examples().size(), 3);
    EXPECT_EQ(state().examples().at(1).sentence, QStringLiteral("It’s getting late — shall we call it a day?"));
    EXPECT_EQ(fake.journal.entries.last(), QStringLiteral("popup show anchor=none centered=true loading=false"));
    EXPECT_TRUE(model->calls().empty());
}

TEST_F(Translation, WhileTheApplicationQuitsTheShortcutsDoNothing)
{
    launch();
    controller->run(Command::read); // something to wait for
    // A read is in flight, so quitting is deferred instead of immediate.
    ASSERT_EQ(controller->beginQuit(), Controller::QuitAnswer::later);
    fake.journal.entries.clear();
    const QUuid request = controller->requests().current();
    // The fake handler is removed and the shortcuts are dispatched on the controller directly.
    // Neither they nor the menu command may start a request or touch the popup.
    fake.hotkeys.handler = nullptr;
    controller->hotkeys().dispatch(1);
    controller->hotkeys().dispatch(2);
    controller->hotkeys().dispatch(3);
    controller->run(Command::read, Controller::Source::menu);
    EXPECT_EQ(controller->requests().current(), request);
    EXPECT_TRUE(fake.journal.entries.isEmpty()) << fake.journal.entries.join(u'\n').toStdString();
}

} // namespace
