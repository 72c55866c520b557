/*
 * Tests SelectionService::replace against a simulated desktop scene. Each test reads a selection,
 * may then alter the simulated workspace, accessibility tree, keyboard, clipboard or clock, and
 * runs replace. It then checks the field's final text, the journal of commands the simulation
 * received, the log lines, the elapsed simulated time, and that the user's clipboard came back.
 * ReplaceTest reads its selection in the constructor and notes the journal length there, so
 * replaceJournal shows only what replace itself asked for. Table-driven tests build a new
 * SelectionScene for every row, so no row sees another's changes.
 */
#include "tests/QtPrinters.h"
#include "tests/selection/SelectionServiceFixture.h"

using Kind = VelmoraError::Kind;

namespace {

// The field's text as the scene shows it; `replaced` is the same text with the selected "hello"
// swapped for the default replacement word.
const QString original = QStringLiteral("Say hello to everyone. Bye.");
const QString replaced = QStringLiteral("Say привет to everyone. Bye.");

} // namespace

class ReplaceTest : public SelectionServiceTest {
protected:
    // The read runs in the member initializer before the body, so the journal size taken here
    // already includes the read's own commands and leaves them out of replaceJournal.
    ReplaceTest() : captured(read()) { commandsBeforeReplace = fake.journal.entries.size(); }

    void replace(const QString &text = QStringLiteral("привет"))
    {
        // Uses the fixture's `stop` source, so a test cancels a replace by calling
        // stop.request_stop() from a clock callback.
        awaitBlocking(service.replace(captured, text, stop.get_token()));
    }
    std::optional<Kind> replaceError(const QString &text = QStringLiteral("привет"))
    {
        // Yields the error kind replace failed with, or nullopt when it succeeded, as the
        // fixture's errorOf reports it.
        return errorOf([&] { replace(text); });
    }
    // What the fakes were asked to do by replace().
    QStringList replaceJournal() const { return fake.journal.entries.mid(commandsBeforeReplace); }
    // Only a keystroke paste journals "post paste"; a paste through the edit menu journals "press
    // Paste" instead, so this is false for it.
    bool pasted() const { return replaceJournal().contains(QStringLiteral("post paste")); }

    SelectedText captured;
    qsizetype commandsBeforeReplace = 0;
};

TEST_F(ReplaceTest, PastesAndSeesTheFieldChange)
{
    const double start = fake.clock.elapsed();
    replace();

    EXPECT_EQ(target.field->text, replaced);
    // The order is: marker written, copy posted, the application's copy of "hello", clipboard
    // restored, the replacement text written, paste posted, clipboard restored again, so the
    // user's clipboard is put back after the copy and again after the paste.
    EXPECT_EQ(replaceJournal(),
              (QStringList{QStringLiteral("clipboard marker"), QStringLiteral("post copy"),
                           QStringLiteral("other writer text:hello"), restoreEntry,
                           QStringLiteral("clipboard text:привет"), QStringLiteral("post paste"), restoreEntry}));
    EXPECT_TRUE(clipboardIsTheUsers());
    // mid(1) drops the first line, which the read in the constructor logged; the remaining three
    // come from replace, which copies the selection again.
    EXPECT_EQ(logged().mid(1), (QStringList{QStringLiteral("selection_copied route=keyboard"),
                                             QStringLiteral("paste_started route=keyboard"),
                                             QStringLiteral("paste_finished verified_value=true")}));
    // Two waits of 0.025 each add up to 0.05, the same 0.025 per poll that later tests add for the
    // fresh copy.
    EXPECT_NEAR(fake.clock.elapsed() - start, 0.05, 1e-9) << "one poll for the copy, one until the value shows";
    // A verified paste leaves no clipboard restoration waiting for finishClipboardCleanup.
    EXPECT_FALSE(service.hasPendingClipboardCleanup());
}

TEST_F(ReplaceTest, ThePasteTextIsKeptOutOfClipboardHistories)
{
    replace();
    // The second-to-last write holds the pasted text, because the last write restores the user's
    // clipboard; at(0) is the first item of that write.
    const ClipboardItem &paste = fake.clipboard.writes.at(fake.clipboard.writes.size() - 2).at(0);
    EXPECT_EQ(paste.at(ClipboardFormat::plainText), QStringLiteral("привет").toUtf8());
    // Besides the plain text, the paste item carries the passwordManagerHint format with the value
    // "secret".
    EXPECT_EQ(paste.at(ClipboardFormat::passwordManagerHint), QByteArrayLiteral("secret"));
}

TEST_F(ReplaceTest, PastesThroughTheEditMenu)
{
    target.addEditMenu();
    // With keystrokes unanswered, the paste can only reach the field through the edit menu that
    // addEditMenu added.
    target.answersKeystrokes = false;
    replace();
    EXPECT_EQ(target.field->text, replaced);
    EXPECT_TRUE(replaceJournal().contains(QStringLiteral("press Paste")));
    EXPECT_FALSE(pasted());
    EXPECT_TRUE(logged().contains(QStringLiteral("paste_started route=menu")));
}

TEST_F(ReplaceTest, SameTextPastesNothing)
{
    // "hello" is already the selected text, so replace returns without pasting, logging a paste
    // line or touching the clipboard.
    replace(QStringLiteral("hello"));
    EXPECT_FALSE(pasted());
    EXPECT_EQ(target.field->text, original);
    EXPECT_EQ(logged().filter(QStringLiteral("paste_")), QStringList());
    EXPECT_TRUE(clipboardIsTheUsers());
}

TEST_F(ReplaceTest, ChangedFocusOrSelectionPastesNothing)
{
    struct Case {
        const char *name;
        std::function<void(SelectionScene &)> change;
        Kind expected;
    };
    // An empty range ({4, 0}) gives noSelection and a password field gives secureField; every
    // other change gives changedSelection. In every row nothing is pasted and the clipboard keeps
    // "mine".
    const Case cases[] = {
        {"another application in front",
         [](SelectionScene &s) { s.fake.workspace.frontmost = RunningApplication{777, {}, {}}; }, Kind::changedSelection},
        {"no application in front", [](SelectionScene &s) { s.fake.workspace.frontmost.reset(); },
         Kind::changedSelection},
        {"another field focused",
         [](SelectionScene &s) {
             // Same process id as the editor but a different element, so the check looks at the
             // focused element itself and not just its process.
             auto other = std::make_shared<FakeElement>(SelectionScene::editorPid, QStringLiteral("other"));
             s.target.root->focused = other;
             s.fake.accessibility.focused = other;
         },
         Kind::changedSelection},
        {"focus lost",
         [](SelectionScene &s) {
             s.target.root->focused.reset();
             s.fake.accessibility.focused.reset();
         },
         Kind::changedSelection},
        {"another window focused",
         [](SelectionScene &s) { s.target.root->window = std::make_shared<FakeElement>(SelectionScene::editorPid); },
         Kind::changedSelection},
        {"another word selected", [](SelectionScene &s) { s.target.field->selection = TextRange{0, 3}; },
         Kind::changedSelection},
        {"same word selected elsewhere",
         [](SelectionScene &s) { s.target.field->show(QStringLiteral("Say hello, "), QStringLiteral("hello"), QString()); },
         Kind::changedSelection},
        {"text edited around the selection",
         [](SelectionScene &s) { s.target.field->text->append(u'!'); }, Kind::changedSelection},
        {"nothing selected any more", [](SelectionScene &s) { s.target.field->selection = TextRange{4, 0}; },
         Kind::noSelection},
        {"field became a password field", [](SelectionScene &s) { s.target.field->secure = true; }, Kind::secureField},
    };
    for (const Case &c : cases) {
        // A new scene for every row, so one row's change cannot leak into the next.
        SelectionScene row;
        const SelectedText selection = row.read();
        c.change(row);
        // An empty stop token is never cancelled, so any failure here comes from the checks
        // themselves.
        EXPECT_EQ(errorOf([&] { awaitBlocking(row.service.replace(selection, QStringLiteral("x"), {})); }), c.expected)
            << c.name;
        EXPECT_FALSE(row.fake.journal.contains(QStringLiteral("post paste"))) << c.name;
        EXPECT_EQ(row.fake.clipboard.plainText(), QStringLiteral("mine")) << c.name;
    }
}

TEST_F(ReplaceTest, FocusedWindowThatCannotBeReadPassesTheCheck)
{
    // With no readable window the window comparison is skipped rather than failed, so the paste
    // goes ahead.
    target.root->window.reset();
    replace();
    EXPECT_EQ(target.field->text, replaced);
}

TEST_F(ReplaceTest, ChangeBetweenTheCopyAndThePasteIsCaught)
{
    // The user edits the field while the fresh copy waits for its poll.
    fake.clock.after(0.01, [&] { target.field->text->prepend(u'>'); });
    // The edit at 0.01 lands before the poll of the fresh copy ends, so the field no longer
    // matches what was captured and replace throws before it posts the paste.
    EXPECT_EQ(replaceError(), Kind::changedSelection);
    EXPECT_FALSE(pasted());
}

TEST_F(ReplaceTest, FieldsThatCannotBeEdited)
{
    struct Case {
        AccessibilityRole role;
        bool settable;
        bool pastes;
    };
    // Only a field of role `other` whose value cannot be set is refused as notEditable. Text
    // roles, combo boxes, web areas, groups and the `unknown` enumerator are allowed to paste even
    // when unsettable.
    const Case cases[] = {
        {AccessibilityRole::other, false, false},  {AccessibilityRole::other, true, true},
        {AccessibilityRole::textArea, false, true}, {AccessibilityRole::textField, false, true},
        {AccessibilityRole::comboBox, false, true}, {AccessibilityRole::webArea, false, true},
        {AccessibilityRole::group, false, true},    {AccessibilityRole::unknown, false, true},
    };
    for (const Case &c : cases) {
        SelectionScene row;
        row.target.field->roleValue = c.role;
        row.target.field->settable = c.settable;
        const SelectedText selection = row.read();
        const auto error =
            errorOf([&] { awaitBlocking(row.service.replace(selection, QStringLiteral("x"), {})); });
        EXPECT_EQ(error, c.pastes ? std::nullopt : std::optional(Kind::notEditable)) << int(c.role);
        EXPECT_EQ(row.fake.journal.contains(QStringLiteral("post paste")), c.pastes) << int(c.role);
    }
    // A field whose role is unknown is not tested for a settable value.
    SelectionScene row;
    // reset() leaves no role at all, which differs from the AccessibilityRole::unknown enumerator
    // used in the table.
    row.target.field->roleValue.reset();
    row.target.field->settable = false;
    awaitBlocking(row.service.replace(row.read(), QStringLiteral("x"), {}));
    EXPECT_TRUE(row.fake.journal.contains(QStringLiteral("post paste")));
}

TEST_F(ReplaceTest, OutcomeOfThePaste)
{
    struct Case {
        const char *name;
        std::function<void(SelectionScene &)> arrange;
        std::optional<Kind> expected;
        std::optional<QString> finalValue;
        std::optional<bool> verified;
        double minimumWait;
        // Default upper bound on the wait after the fresh copy; every failing row waits at least
        // 0.35, so the window appears to be 0.35.
        double maximumWait = 0.375;
    };
    // The application answers the paste by showing `value`.
    const auto pasteLeaves = [](const QString &value, bool editsText = true) {
        return [value, editsText](SelectionScene &s) {
            s.target.swallowsPaste = true;
            s.target.field->editsText = editsText;
            // The previous handler is captured by value as `answer` and runs first, so the scene's
            // usual reaction to the key still happens before the override.
            s.fake.keyboard.onCommand = [&s, value, answer = s.fake.keyboard.onCommand](CommandKey key) {
                answer(key);
                if (key == CommandKey::paste)
                    s.target.field->text = value;
            };
        };
    };
    // The replacement "привет" cut to "при", modelling a field with a length limit.
    const QString cutShort = QStringLiteral("Say при to everyone. Bye.");
    const Case cases[] = {
        {"shows at once", [](SelectionScene &) {}, std::nullopt, replaced, true, 0.0},
        {"shows just inside the window", [](SelectionScene &s) { s.target.pasteDelay = 0.3; }, std::nullopt, replaced,
         true, 0.3},
        {"application publishes its value after the window",
         [](SelectionScene &s) {
             // The paste lands, but the value reads stale while the
             // verification runs.
             s.target.field->reportValue = [&s] {
                 // Reports the old text while the clipboard cleanup is pending, that is, during
                 // verification, and the real text only after the restore. The paste therefore
                 // succeeds after the full 0.35 but logs verified_value=false.
                 return s.service.hasPendingClipboardCleanup() ? std::optional(original) : s.target.field->text;
             };
         },
         std::nullopt, replaced, false, 0.35},
        {"paste swallowed, field unchanged", [](SelectionScene &s) { s.target.swallowsPaste = true; }, Kind::notEditable,
         original, std::nullopt, 0.35},
        {"field changed to something else", pasteLeaves(QStringLiteral("Something else")), Kind::changedSelection,
         QStringLiteral("Something else"), std::nullopt, 0.35},
        // A length limit cut the paste: the user's text is put back where
        // the field takes edits through accessibility.
        {"paste cut short", pasteLeaves(cutShort), Kind::notEditable, original, std::nullopt, 0.35,
         0.375 + SelectionService::pollInterval},
        {"paste cut short in a field without accessible editing", pasteLeaves(cutShort, false),
         Kind::changedSelection, cutShort, std::nullopt, 0.35},
        {"paste cut short with the field's end gone", pasteLeaves(QStringLiteral("Say при to everyone.")),
         Kind::changedSelection, QStringLiteral("Say при to everyone."), std::nullopt, 0.35},
        {"old text still selected though the value is unknown now",
         [](SelectionScene &s) {
             // After the paste the field still reports "hello" as selected and no longer reports
             // any value, so replace cannot confirm the paste and fails with notEditable.
             s.target.swallowsPaste = true;
             s.fake.keyboard.onCommand = [&s, answer = s.fake.keyboard.onCommand](CommandKey key) {
                 answer(key);
                 if (key == CommandKey::paste) {
                     s.target.field->reportsSelectedText = true;
                     s.target.field->selectionTextOverride = QStringLiteral("hello");
                     s.target.field->text.reset();
                 }
             };
         },
         Kind::notEditable, std::nullopt, std::nullopt, 0.35},
    };
    for (const Case &c : cases) {
        SelectionScene row;
        LogCapture capture;
        const SelectedText selection = row.read();
        // The case's changes are applied after the read, so the captured selection still describes
        // the unchanged field.
        c.arrange(row);
        const double start = row.fake.clock.elapsed();
        const auto error = errorOf([&] { awaitBlocking(row.service.replace(selection, QStringLiteral("привет"), {})); });
        EXPECT_EQ(error, c.expected) << c.name;
        EXPECT_EQ(row.target.field->text, c.finalValue) << c.name;
        // 0.025 covers the fresh copy's poll before the paste; the 1e-9 margin absorbs rounding in
        // the summed clock values.
        EXPECT_GE(row.fake.clock.elapsed() - start, 0.025 + c.minimumWait - 1e-9) << c.name;
        EXPECT_LE(row.fake.clock.elapsed() - start, 0.025 + c.maximumWait + 1e-9) << c.name;
        EXPECT_TRUE(row.clipboardIsTheUsers()) << c.name << ": restored after the paste";
        const QStringList lines = [&] {
            QStringList all;
            for (const QString &line : capture.messages())
                all.append(line);
            return all;
        }();
        // A row with a verified flag must log paste_finished with that flag; a row without one
        // must log no paste_finished line at all.
        if (c.verified)
            EXPECT_TRUE(lines.contains(QStringLiteral("paste_finished verified_value=%1")
                                           .arg(VelmoraLog::boolean(*c.verified))))
                << c.name;
        else
            EXPECT_TRUE(lines.filter(QStringLiteral("paste_finished")).isEmpty()) << c.name;
    }
}

TEST_F(ReplaceTest, TheFieldIsReadOnlyOnceThePasteHasTakenTheText)
{
    // Toolkits wait for the clipboard's owner without answering anything
    // else, so a read before the text is taken would hold both up. The
    // desktop tells here when it was taken; the paste takes a while.
    fake.clipboard.deliveryCount = 0;
    // The 0.2 delay keeps the paste in progress long enough that any early value read would be
    // counted.
    target.pasteDelay = 0.2;
    int readsBeforeTaken = 0;
    // Counts value reads made after the paste was posted but before the clipboard delivered its
    // text; deliveryCount was set to 0 just above.
    target.field->reportValue = [&] {
        if (pasted() && fake.clipboard.deliveryCount == 0u)
            ++readsBeforeTaken;
        return target.field->text;
    };
    replace();
    EXPECT_EQ(readsBeforeTaken, 0);
    EXPECT_EQ(target.field->text, replaced);
    EXPECT_EQ(logged().last(), QStringLiteral("paste_finished verified_value=true"));
    EXPECT_TRUE(clipboardIsTheUsers());
}

TEST_F(ReplaceTest, WithoutAConfirmedRangeWaitsTheWholeWindow)
{
    struct Case {
        const char *name;
        bool swallows;
        std::optional<Kind> expected;
    };
    const Case cases[] = {
        {"pasted", false, std::nullopt},
        {"swallowed, old text still selected", true, Kind::notEditable},
    };
    for (const Case &c : cases) {
        SelectionScene row;
        // The copy carries a trailing line break the field does not show.
        row.target.field->selectionTextOverride = QStringLiteral("hello\n");
        const SelectedText selection = row.read();
        // The copied "hello\n" differs from what the field shows, so the read cannot confirm a
        // range and leaves it empty.
        ASSERT_FALSE(selection.range) << c.name;
        // A swallowed paste leaves the old selection reported as it was.
        if (!c.swallows)
            row.target.field->selectionTextOverride.reset();
        // Only when the application swallows the paste does the old selection stay reported.
        row.target.swallowsPaste = c.swallows;
        // The copy key now only puts "hello\n" on the clipboard 1 ms later. Every other key first
        // turns on reportsSelectedText and then runs the previous handler.
        row.fake.keyboard.onCommand = [&row, answer = row.fake.keyboard.onCommand](CommandKey key) {
            if (key == CommandKey::copy) {
                row.fake.clock.after(0.001, [&row] { row.fake.clipboard.takeText(QStringLiteral("hello\n")); });
            } else {
                // What is selected after the paste is asked of accessibility.
                row.target.field->reportsSelectedText = true;
                answer(key);
            }
        };
        const double start = row.fake.clock.elapsed();
        EXPECT_EQ(errorOf([&] { awaitBlocking(row.service.replace(selection, QStringLiteral("x"), {})); }), c.expected)
            << c.name;
        // With no range to compare against, replace waits the full 0.35 window plus the copy's
        // 0.025 whether the paste took or not.
        EXPECT_GE(row.fake.clock.elapsed() - start, 0.025 + 0.35 - 1e-9) << c.name;
        EXPECT_TRUE(row.clipboardIsTheUsers()) << c.name;
    }
}

TEST_F(ReplaceTest, AnUncheckedPasteSucceedsOnlyWhereTheFocusTakesInput)
{
    // The copy carries a line break the field does not show, so no value
    // is expected and nothing tells whether the paste took.
    struct Case {
        const char *name;
        std::function<void(SelectionScene &, SelectedText &)> arrange;
        std::optional<Kind> expected;
    };
    // In every row the paste is still posted; only the outcome differs. An editable field
    // succeeds, while a web document that swallows the paste or a missing element fails with
    // notEditable.
    const Case cases[] = {
        {"editable field", [](SelectionScene &, SelectedText &) {}, std::nullopt},
        // Static text of a web page: the document takes the paste command
        // and does nothing.
        {"web document that takes no input",
         [](SelectionScene &s, SelectedText &) {
             s.target.field->roleValue = AccessibilityRole::webArea;
             s.target.field->settable = false;
             s.target.swallowsPaste = true;
         },
         Kind::notEditable},
        {"no focused element", [](SelectionScene &, SelectedText &selection) { selection.element.reset(); },
         Kind::notEditable},
    };
    for (const Case &c : cases) {
        SelectionScene row;
        row.target.field->selectionTextOverride = QStringLiteral("hello\n");
        SelectedText selection = row.read();
        ASSERT_FALSE(selection.range) << c.name;
        // The arrangement may also change the captured selection itself, as the row that drops its
        // element does.
        c.arrange(row, selection);
        EXPECT_EQ(errorOf([&] { awaitBlocking(row.service.replace(selection, QStringLiteral("x"), {})); }), c.expected)
            << c.name;
        EXPECT_TRUE(row.fake.journal.contains(QStringLiteral("post paste"))) << c.name;
        EXPECT_TRUE(row.clipboardIsTheUsers()) << c.name;
    }
}

TEST_F(ReplaceTest, AnotherWriterDuringThePasteKeepsItsContents)
{
    // The editor takes the paste at once but shows it only 0.1 s later; in
    // between another application writes to the clipboard.
    double pastedAt = 1e9;
    target.field->reportValue = [&] {
        return fake.clock.elapsed() >= pastedAt + 0.1 ? target.field->text : std::optional(original);
    };
    fake.keyboard.onCommand = [&, answer = fake.keyboard.onCommand](CommandKey key) {
        answer(key);
        if (key != CommandKey::paste)
            return;
        pastedAt = fake.clock.elapsed();
        // The other writer takes the clipboard 0.05 s after the paste, inside the 0.1 s before the
        // value shows; the restore must then leave "theirs" in place.
        fake.clock.after(0.05, [this] { fake.clipboard.takeText(QStringLiteral("theirs")); });
    };
    replace();
    EXPECT_EQ(target.field->text, replaced);
    EXPECT_EQ(fake.clipboard.plainText(), QStringLiteral("theirs"));
    EXPECT_TRUE(logged().contains(QStringLiteral("paste_finished verified_value=true")));
}

TEST_F(ReplaceTest, Cancellation)
{
    // Before the paste: nothing is pasted.
    fake.clock.after(0.01, [&] { stop.request_stop(); });
    // The stop at 0.01 falls during the fresh copy's poll, before any paste is posted.
    EXPECT_THROW(replace(), CancellationError);
    EXPECT_FALSE(pasted());
    EXPECT_TRUE(clipboardIsTheUsers());

    // During the verification: the paste stands and the clipboard comes back.
    stop = std::stop_source();
    target.pasteDelay = 0.1;
    // The stop comes 0.05 s after the paste is posted, while verification is still waiting out the
    // 0.1 s paste delay.
    fake.keyboard.onCommand = [this, answer = fake.keyboard.onCommand](CommandKey key) {
        answer(key);
        if (key == CommandKey::paste)
            fake.clock.after(0.05, [this] { stop.request_stop(); });
    };
    EXPECT_THROW(replace(), CancellationError);
    EXPECT_EQ(target.field->text, replaced);
    EXPECT_TRUE(clipboardIsTheUsers());
    EXPECT_FALSE(service.hasPendingClipboardCleanup());
    // Verification never finished, so no paste_finished line is logged.
    EXPECT_TRUE(logged().filter(QStringLiteral("paste_finished")).isEmpty());

    // Already cancelled: not even the focus is looked at.
    fake.workspace.frontmost.reset();
    // `stop` is still stopped from the second phase. Without a front application the check would
    // fail with changedSelection, so CancellationError shows the token is checked first.
    EXPECT_THROW(replace(), CancellationError);
}

TEST_F(ReplaceTest, TerminationCanWaitForThePasteRestoration)
{
    target.pasteDelay = 0.2;
    // The body runs as one coroutine so the test can act while replace is still running.
    awaitBlocking([&]() -> QCoro::Task<> {
        std::stop_source cancelWorkflow;
        auto replacing = service.replace(captured, QStringLiteral("привет"), cancelWorkflow.get_token());
        // Advances the simulated clock 1 ms at a time until replace has posted the paste.
        while (!replaceJournal().contains(QStringLiteral("post paste")))
            co_await fake.clock.sleep(VelmoraClock::Offset{0.001}, {});
        // The paste delay of 0.2 keeps the clipboard restoration pending at this point.
        EXPECT_TRUE(service.hasPendingClipboardCleanup());
        cancelWorkflow.request_stop();
        // finishClipboardCleanup completes the pending restoration even though the workflow was
        // just cancelled.
        co_await service.finishClipboardCleanup();
        EXPECT_FALSE(service.hasPendingClipboardCleanup());
        EXPECT_TRUE(clipboardIsTheUsers());
        EXPECT_EQ(target.field->text, replaced);
        // The replace task may end normally or with CancellationError; both are accepted.
        try {
            co_await replacing;
        } catch (const CancellationError &) {
        }
    }());
}
