/*
 * Tests of SelectionService::read against a scripted editor, each driving a read through
 * SelectionScene and checking the SelectedText returned, the error kind thrown, the ordered
 * journal of clipboard writes and posted commands, times on the scene's clock, and the log. A
 * successful read is expected to write a marker, post a copy through a keystroke or the Edit menu,
 * poll until the copy shows, then write the user's clipboard back. Tests with several cases build
 * a new SelectionScene per row so clock, journal and clipboard start over, while log lines still
 * land in the test's own capture. The last tests cover focus lookup across helper processes,
 * per-process preparation and permission requests.
 */
#include "tests/QtPrinters.h"
#include "tests/selection/SelectionServiceFixture.h"

using Kind = VelmoraError::Kind;

// The editor answers the copy keystroke by writing "hello". The range {4, 5} starts after "Say ",
// which is 4 units, and spans five. The context is the sentence holding the selection, ended at
// its full stop.
TEST_F(SelectionServiceTest, ReadsTheSelectionThroughAKeystroke)
{
    const SelectedText selection = read();

    EXPECT_EQ(selection.text, QStringLiteral("hello"));
    EXPECT_EQ(selection.element, target.field);
    EXPECT_EQ(selection.window, target.window);
    EXPECT_EQ(selection.application, target.application);
    EXPECT_EQ(selection.range, (TextRange{4, 5}));
    EXPECT_EQ(selection.originalValue, QStringLiteral("Say hello to everyone. Bye."));
    EXPECT_EQ(selection.anchor, QRectF(100, 200, 40, 18));
    EXPECT_EQ(selection.context, QStringLiteral("Say hello to everyone."));

    // The order is the point here: the marker is written before the copy is posted, the editor's
    // write replaces it, and the user's contents come back last.
    EXPECT_EQ(fake.journal.entries, (QStringList{QStringLiteral("clipboard marker"), QStringLiteral("post copy"),
                                                 QStringLiteral("other writer text:hello"),
                                                 restoreEntry}));
    EXPECT_TRUE(clipboardIsTheUsers());
    EXPECT_EQ(logged(), QStringList{QStringLiteral("selection_copied route=keyboard")});
    EXPECT_FALSE(service.hasPendingClipboardCleanup());
    // A single 25 ms poll is enough because the editor writes before the first check.
    EXPECT_NEAR(fake.clock.elapsed(), 0.025, 1e-9) << "the copy shows at the first poll";
}

TEST_F(SelectionServiceTest, TheRestoredClipboardIsServedBeforeTheApplicationIsAsked)
{
    // Where this process serves the clipboard, an application that reads it
    // on every change asks for the restored contents at once and answers
    // nothing else until it has them.
    fake.clipboard.deliveryCount = 0;
    std::optional<double> firstQuestion;
    // Records the clock at the first value query made once the restore entry is already in the
    // journal.
    target.field->reportValue = [&] {
        if (!firstQuestion && fake.journal.contains(restoreEntry))
            firstQuestion = fake.clock.elapsed();
        return target.field->text;
    };
    EXPECT_EQ(read().text, QStringLiteral("hello"));
    ASSERT_TRUE(firstQuestion);
    // The query must come one poll after the copy was seen at 0.025 s, so the read is still
    // running when the restored contents are asked for.
    EXPECT_NEAR(*firstQuestion, 0.025 + SelectionService::pollInterval, 1e-9)
        << "one poll after the copy restored the clipboard";
}

TEST_F(SelectionServiceTest, TheMarkerIsUniqueAndKeptOutOfClipboardHistories)
{
    read();
    read();
    // Two reads make four writes, a marker and a restore each, so writes 0 and 2 are the two
    // markers.
    ASSERT_EQ(fake.clipboard.writes.size(), 4u);
    const ClipboardItem &first = fake.clipboard.writes[0].at(0);
    const ClipboardItem &second = fake.clipboard.writes[2].at(0);
    // The marker item carries exactly two formats, and its marker value changes from one read to
    // the next.
    EXPECT_EQ(first.size(), 2u);
    EXPECT_EQ(first.at(ClipboardFormat::passwordManagerHint), QByteArrayLiteral("secret"));
    EXPECT_EQ(first.at(ClipboardFormat::marker).size(), 36);
    EXPECT_NE(first.at(ClipboardFormat::marker), second.at(ClipboardFormat::marker));
}

TEST_F(SelectionServiceTest, ReadsThroughTheEditMenuWhenItHasCopy)
{
    target.addEditMenu();
    // With keystrokes ignored, only pressing the menu's Copy item can copy. The journal must show
    // that press and no other, and no posted keystroke.
    target.answersKeystrokes = false;

    EXPECT_EQ(read().text, QStringLiteral("hello"));
    EXPECT_TRUE(fake.journal.contains(QStringLiteral("press Copy")));
    EXPECT_FALSE(fake.journal.contains(QStringLiteral("press Undo")));
    EXPECT_FALSE(fake.journal.contains(QStringLiteral("post copy")));
    EXPECT_EQ(logged(), QStringList{QStringLiteral("selection_copied route=menu")});
}

TEST_F(SelectionServiceTest, MenuWithoutAUsableCopyItemFallsBackToTheKeystroke)
{
    struct Case {
        const char *name;
        std::function<void(FakeTargetApplication &)> arrange;
    };
    // In each row the menu's Copy item is disabled, of unknown state, bound to a different key,
    // fails to press, or missing. Exactly one keystroke is posted instead and logged as the
    // keyboard route.
    const Case cases[] = {
        {"Copy disabled", [](FakeTargetApplication &app) { app.copyItem()->enabled = false; }},
        {"Copy enabled state unknown", [](FakeTargetApplication &app) { app.copyItem()->enabled = std::nullopt; }},
        {"Copy bound to Ctrl+Shift+C", [](FakeTargetApplication &app) {
             app.copyItem()->binding = QStringLiteral("c;<Alt>e:c;<Primary><Shift>c");
         }},
        {"press fails", [](FakeTargetApplication &app) { app.copyItem()->onPress = [] { return false; }; }},
        {"no menu bar", [](FakeTargetApplication &app) { app.root->menuItems.clear(); }},
    };
    for (const Case &c : cases) {
        // A fresh scene per row keeps one row's menu changes and journal out of the next.
        SelectionScene row;
        row.target.addEditMenu();
        c.arrange(row.target);
        EXPECT_EQ(row.read().text, QStringLiteral("hello")) << c.name;
        EXPECT_EQ(row.fake.journal.count(QStringLiteral("post copy")), 1) << c.name;
        EXPECT_EQ(logged().last(), QStringLiteral("selection_copied route=keyboard")) << c.name;
    }
}

TEST_F(SelectionServiceTest, EditMenuSearchGivesUpAfterItsBudget)
{
    // Each item takes 60 ms to answer; the search stops once 0.2 s are spent.
    for (const auto &[itemsBefore, pressed] : {std::pair(2, true), std::pair(3, true), std::pair(4, false)}) {
        SelectionScene row;
        FakeTargetApplication &app = row.target;
        FakePlatform &platform = row.fake;
        app.addEditMenu();
        std::vector<std::shared_ptr<FakeElement>> items;
        for (int i = 0; i < itemsBefore; ++i) {
            auto item = std::make_shared<FakeElement>(editorPid, QStringLiteral("Item %1").arg(i));
            item->binding = QStringLiteral("Ctrl+%1").arg(i);
            items.push_back(item);
        }
        items.push_back(app.copyItem());
        for (const auto &item : items)
            item->onBindingRead = [&platform] { platform.clock.advance(0.06); };
        app.root->menuItems.assign(items.begin(), items.end());
        row.read();
        EXPECT_EQ(platform.journal.contains(QStringLiteral("press Copy")), pressed) << itemsBefore;
        EXPECT_EQ(platform.journal.contains(QStringLiteral("post copy")), !pressed) << itemsBefore;
    }
}

TEST_F(SelectionServiceTest, MenuPressThatCopiesNothingIsFollowedByOneKeystrokeAfterTheEighthPoll)
{
    target.addEditMenu();
    // The press reports success yet writes nothing. After eight polls of 25 ms, at 0.2 s, one
    // keystroke is posted and the editor answers it, while the log still names the menu route.
    target.copyItem()->onPress = [] { return true; }; // pressed, but nothing happens
    const std::vector<double> &posted = recordCommandTimes();

    EXPECT_EQ(read().text, QStringLiteral("hello"));
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_NEAR(posted[0], 0.2, 1e-9);
    EXPECT_EQ(fake.journal.count(QStringLiteral("post copy")), 1);
    EXPECT_EQ(logged(), QStringList{QStringLiteral("selection_copied route=menu")});
}

TEST_F(SelectionServiceTest, GivesUpAfterFortyUnchangedPolls)
{
    // With and without the menu, 40 polls of 25 ms, 1.0 s in all, see no change. The menu row
    // still gets its single keystroke. Either way the user's clipboard is back and no cleanup is
    // left.
    for (const bool menu : {false, true}) {
        SelectionScene row;
        row.target.answersKeystrokes = false;
        if (menu) {
            row.target.addEditMenu();
            row.target.copyItem()->onPress = [] { return true; };
        }
        EXPECT_EQ(row.readError(), Kind::noSelection);
        EXPECT_EQ(row.fake.clock.sleepCount(), 40) << menu;
        EXPECT_NEAR(row.fake.clock.elapsed(), 1.0, 1e-9) << menu;
        EXPECT_EQ(row.fake.journal.count(QStringLiteral("post copy")), 1) << "one keystroke either way";
        EXPECT_TRUE(row.clipboardIsTheUsers()) << menu;
        EXPECT_FALSE(row.service.hasPendingClipboardCleanup());
    }
}

TEST_F(SelectionServiceTest, RefusesBeforeCopying)
{
    struct Case {
        const char *name;
        std::function<void(SelectionScene &)> arrange;
        std::optional<RunningApplication> from;
        Kind expected;
    };
    const RunningApplication other{777, QStringLiteral("/usr/bin/other"), QStringLiteral("other")};
    // Each case is refused from state checked before copying, so nothing may be written or posted.
    // A request naming an application other than the one in front gives changedSelection even when
    // nothing is in front.
    const Case cases[] = {
        {"not trusted where keys reach no other application",
         [](auto &t) {
             t.fake.trust.trusted = false;
             t.fake.keyboard.reachesApplications = false;
         },
         std::nullopt, Kind::accessibility},
        {"no frontmost application", [](auto &t) { t.fake.workspace.frontmost.reset(); }, std::nullopt,
         Kind::noSelection},
        {"Velmora itself in front", [](auto &t) { t.fake.workspace.ownPid = editorPid; }, std::nullopt,
         Kind::noSelection},
        {"asked for an application that is not in front", [](auto &) {}, other, Kind::changedSelection},
        {"asked for an application while none is in front", [](auto &t) { t.fake.workspace.frontmost.reset(); },
         other, Kind::changedSelection},
        {"password field", [](auto &t) { t.target.field->secure = true; }, std::nullopt, Kind::secureField},
    };
    for (const Case &c : cases) {
        SelectionScene row;
        c.arrange(row);
        EXPECT_EQ(row.readError(c.from), c.expected) << c.name;
        EXPECT_TRUE(row.fake.clipboard.writes.empty()) << c.name;
        EXPECT_TRUE(row.fake.journal.entries.isEmpty()) << c.name;
    }
}

TEST_F(SelectionServiceTest, PasswordFieldFocusedByTheCopy)
{
    // The copy moves the focus to a password field of the same application.
    auto password = std::make_shared<FakeElement>(editorPid, QStringLiteral("password"));
    password->secure = true;
    // One millisecond into the read, focus moves to a secure field of the same process. The read
    // must notice it, throw secureField and still put the user's clipboard back.
    fake.clock.after(0.001, [&] {
        target.root->focused = password;
        fake.accessibility.focused = password;
    });

    EXPECT_EQ(readError(), Kind::secureField);
    EXPECT_TRUE(clipboardIsTheUsers());
}

TEST_F(SelectionServiceTest, AnotherApplicationInFrontAtAnyPoll)
{
    // The copy never shows; the user switches away just before poll n.
    for (const int poll : {1, 8, 9, 40}) {
        SelectionScene row;
        row.target.answersKeystrokes = false;
        // The switch lands 1 ms before poll n at n × 25 ms. The sleep count equals n, so the
        // frontmost application is checked after every poll, up to the last of the 40.
        row.fake.clock.after(poll * 0.025 - 0.001, [&row] {
            row.fake.workspace.frontmost = RunningApplication{777, QStringLiteral("/usr/bin/other"), {}};
        });
        EXPECT_EQ(row.readError(), Kind::changedSelection) << poll;
        EXPECT_EQ(row.fake.clock.sleepCount(), poll);
        EXPECT_TRUE(row.clipboardIsTheUsers()) << poll;
    }
}

TEST_F(SelectionServiceTest, AnotherApplicationInFrontBeforeTheCopyStarts)
{
    // Alt is held until 0.1 s, so the read waits. When the keys are released another application
    // is in front, and this is caught before any clipboard write.
    fake.keyboard.held = Qt::AltModifier;
    fake.clock.after(0.1, [&] {
        fake.keyboard.held = {};
        fake.workspace.frontmost = RunningApplication{777, QStringLiteral("/usr/bin/other"), {}};
    });
    EXPECT_EQ(readError(), Kind::changedSelection);
    EXPECT_TRUE(fake.clipboard.writes.empty());
}

TEST_F(SelectionServiceTest, SwitchingToAnApplicationThatWritesTheClipboardLeavesItsContents)
{
    target.answersKeystrokes = false;
    // At 0.06 s, between polls, the other application writes the clipboard. The service must leave
    // that text rather than write the user's contents over it.
    fake.clock.after(0.06, [&] {
        fake.workspace.frontmost = RunningApplication{777, QStringLiteral("/usr/bin/other"), {}};
        fake.clipboard.takeText(QStringLiteral("theirs"));
    });
    EXPECT_EQ(readError(), Kind::changedSelection);
    EXPECT_EQ(fake.clipboard.plainText(), QStringLiteral("theirs"));
}

TEST_F(SelectionServiceTest, TheUsersClipboardGoesToTheClipboardManagerOnceItIsBack)
{
    // The restored contents are served by Velmora; handed over at once, they
    // outlive it however it ends.
    struct Case {
        const char *name;
        std::function<void(SelectionScene &)> run;
        size_t handOvers;
    };
    // Replace adds two hand-overs to the read's one, after its own copy and after the paste. An
    // empty clipboard hands nothing over. Contents taken by another application are not handed
    // over either.
    const Case cases[] = {
        {"read", [](auto &t) { t.read(); }, 1},
        {"read, then replace: the fresh copy and the paste",
         [](auto &t) { awaitBlocking(t.service.replace(t.read(), QStringLiteral("привет"), {})); }, 3},
        {"nothing copied",
         [](auto &t) {
             t.target.answersKeystrokes = false;
             t.readError();
         },
         1},
        {"empty clipboard",
         [](auto &t) {
             t.fake.clipboard.contents.clear();
             t.read();
         },
         0},
        {"another application takes the clipboard during the copy",
         [](auto &t) {
             t.target.answersKeystrokes = false;
             t.fake.clock.after(0.06, [&t] {
                 t.fake.workspace.frontmost = RunningApplication{777, QStringLiteral("/usr/bin/other"), {}};
                 t.fake.clipboard.takeText(QStringLiteral("theirs"));
             });
             t.readError();
         },
         0},
    };
    for (const Case &c : cases) {
        SelectionScene row;
        c.run(row);
        EXPECT_EQ(row.fake.clipboard.handedToManager.size(), c.handOvers) << c.name;
        // Every hand-over carries exactly the user's items.
        for (const std::vector<ClipboardItem> &handed : row.fake.clipboard.handedToManager)
            EXPECT_EQ(handed, row.usersClipboard) << c.name;
    }
}

TEST_F(SelectionServiceTest, TheNextCopyWaitsUntilTheManagerHasTheClipboard)
{
    // A write while the manager still fetches would be saved in place of
    // the user's contents.
    const struct {
        const char *name;
        std::optional<double> answer; // none: the manager never answers
        double markerAt;
    } cases[] = {
        {"answered after 0.09 s: seen at the fourth poll", 0.09, 0.1},
        {"never answered", std::nullopt, 40 * SelectionService::pollInterval},
    };
    for (const auto &c : cases) {
        SelectionScene row;
        row.fake.clipboard.handingOver = true;
        EXPECT_TRUE(row.service.hasPendingClipboardCleanup()) << "a quit waits for the manager too";
        if (c.answer)
            row.fake.clock.after(*c.answer, [&row] { row.fake.clipboard.handingOver = false; });
        double markerAt = -1;
        // Records when the copy command is posted, then lets the editor answer it.
        row.fake.keyboard.onCommand = [&row, &markerAt, answer = row.fake.keyboard.onCommand](CommandKey key) {
            markerAt = row.fake.clock.elapsed();
            answer(key);
        };
        EXPECT_EQ(row.read().text, QStringLiteral("hello")) << c.name;
        EXPECT_NEAR(markerAt, c.markerAt, 1e-9) << c.name;
    }
}

TEST_F(SelectionServiceTest, CopyWithoutPlainText)
{
    // The editor's copy holds only an image. With no plain text the read reports noSelection,
    // restores the user's clipboard and logs no copy.
    fake.keyboard.onCommand = [&](CommandKey) {
        fake.clock.after(0.001, [&] {
            fake.clipboard.take({ClipboardItem{{QStringLiteral("image/png"), QByteArrayLiteral("\x89PNG")}}});
        });
    };
    EXPECT_EQ(readError(), Kind::noSelection);
    EXPECT_TRUE(clipboardIsTheUsers());
    EXPECT_TRUE(logged().isEmpty());
}

TEST_F(SelectionServiceTest, EmptyClipboardIsEmptyAgainAfterwards)
{
    // An empty clipboard is restored by a last write of zero items, so it does not stay holding
    // the marker.
    fake.clipboard.contents.clear();
    read();
    EXPECT_TRUE(fake.clipboard.contents.empty());
    EXPECT_EQ(fake.clipboard.writes.back().size(), 0u);
}

TEST_F(SelectionServiceTest, LengthAndBlankSelections)
{
    const QString thumbs = QStringLiteral("\U0001F44D");
    struct Case {
        const char *name;
        QString selected;
        std::optional<Kind> expected;
    };
    // The limit is 10000, counted per emoji rather than per UTF-16 unit: 10000 two-unit emoji pass
    // and one more fails. White space at the ends counts toward the limit and is kept in the text.
    // A selection made only of spaces, including no-break and ideographic ones, gives noSelection.
    const Case cases[] = {
        {"10000 letters", QString(10000, u'a'), std::nullopt},
        {"10001 letters", QString(10001, u'a'), Kind::tooLong},
        {"10000 emoji of two units each", thumbs.repeated(10000), std::nullopt},
        {"10001 emoji", thumbs.repeated(10001), Kind::tooLong},
        {"10000 with white space at both ends", QStringLiteral(" ") + QString(9998, u'a') + QStringLiteral("\n"),
         std::nullopt},
        {"white space counts toward the limit", QStringLiteral(" ") + QString(9999, u'a') + QStringLiteral("\n"),
         Kind::tooLong},
        {"spaces and line breaks only", QStringLiteral("  \n\t \r\n"), Kind::noSelection},
        {"no-break and ideographic spaces only", QStringLiteral("\u00a0\u3000"), Kind::noSelection},
    };
    for (const Case &c : cases) {
        // The same scene is reused, so each row replaces the field's contents before reading.
        target.field->show(QStringLiteral("<"), c.selected, QStringLiteral(">"));
        if (c.expected) {
            EXPECT_EQ(readError(), c.expected) << c.name;
        } else {
            const SelectedText selection = read();
            EXPECT_EQ(selection.text, c.selected) << c.name << ": kept untrimmed";
            EXPECT_TRUE(selection.range.has_value()) << c.name;
        }
        EXPECT_TRUE(clipboardIsTheUsers()) << c.name;
    }
}

TEST_F(SelectionServiceTest, CopyThatDiffersFromTheFieldKeepsOnlyTheText)
{
    // Rich text: the copy adds a line break the field value does not have.
    target.field->selectionTextOverride = QStringLiteral("hello\n");
    // The copy differs from the field's selected range, so element and window are kept, but range,
    // value, anchor and context are all left empty.
    const SelectedText selection = read();
    EXPECT_EQ(selection.text, QStringLiteral("hello\n"));
    EXPECT_EQ(selection.element, target.field);
    EXPECT_EQ(selection.window, target.window);
    EXPECT_FALSE(selection.range);
    EXPECT_FALSE(selection.originalValue);
    EXPECT_FALSE(selection.anchor);
    EXPECT_FALSE(selection.context);
}

TEST_F(SelectionServiceTest, MissingAttributesLeaveTheirPartsOut)
{
    struct Case {
        const char *name;
        std::function<void(SelectionScene &)> arrange;
        bool element, window, range, anchor;
    };
    // The flags say which parts survive. Missing or zero-width bounds drop the anchor alone. No
    // value or a negative range drops range, value and anchor. With no focused element anywhere,
    // only the window stays beside the text.
    const Case cases[] = {
        {"no bounds", [](auto &t) { t.target.field->rectangle.reset(); }, true, true, true, false},
        {"zero-width bounds", [](auto &t) { t.target.field->rectangle = QRectF(10, 10, 0, 18); }, true, true, true,
         false},
        {"no window", [](auto &t) { t.target.root->window.reset(); }, true, false, true, true},
        {"no value", [](auto &t) { t.target.field->text.reset(); }, true, true, false, false},
        {"negative range", [](auto &t) { t.target.field->selection = TextRange{-1, 5}; }, true, true, false, false},
        {"no focused element anywhere",
         [](auto &t) {
             t.fake.accessibility.focused.reset();
             t.target.root->focused.reset();
         },
         false, true, false, false},
    };
    for (const Case &c : cases) {
        SelectionScene row;
        // The copy itself still works: the application copies its selection.
        const QString selected = row.target.field->copiedText().value();
        c.arrange(row);
        // Replaces the editor's answer so the copy writes the same text whatever the row removed.
        row.fake.keyboard.onCommand = [&row, selected](CommandKey) { row.fake.clipboard.takeText(selected); };
        const SelectedText selection = row.read();
        EXPECT_EQ(selection.text, selected) << c.name;
        EXPECT_EQ(selection.element != nullptr, c.element) << c.name;
        EXPECT_EQ(selection.window != nullptr, c.window) << c.name;
        EXPECT_EQ(selection.range.has_value(), c.range) << c.name;
        // originalValue is present exactly when range is.
        EXPECT_EQ(selection.originalValue.has_value(), c.range) << c.name;
        EXPECT_EQ(selection.anchor.has_value(), c.anchor) << c.name;
    }
}

TEST_F(SelectionServiceTest, WaitsForTheModifiersToBeReleased)
{
    const std::vector<double> &posted = recordCommandTimes();
    // Alt and Shift are held. Released at 0.06 s, the copy is posted at the next poll, 0.075 s.
    // Not released within 1 s, the wait gives up and posts at 1.0 s anyway.
    for (const auto &[releasedAt, expectedPost] : {std::pair(0.06, 0.075), std::pair(5.0, 1.0)}) {
        commandTimes.clear();
        // Times are measured from the row's start, since the clock keeps running across rows.
        const double start = fake.clock.elapsed();
        fake.keyboard.held = Qt::AltModifier | Qt::ShiftModifier;
        fake.clock.after(releasedAt, [&] { fake.keyboard.held = {}; });
        EXPECT_EQ(read().text, QStringLiteral("hello"));
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_NEAR(posted[0] - start, expectedPost, 1e-9) << "released after " << releasedAt;
        // Moves past the release scheduled at 5.0 s so it cannot fire during the next read.
        fake.clock.advance(10);
    }
    // Only Shift, Control, Alt and Super count; a keypad flag does not.
    fake.keyboard.held = Qt::KeypadModifier;
    const int sleeps = fake.clock.sleepCount();
    read();
    // The keypad flag causes no wait, so the only sleep is the poll that sees the copy.
    EXPECT_EQ(fake.clock.sleepCount() - sleeps, 1) << "just the copy poll";
}

TEST_F(SelectionServiceTest, CancelledWhileTheCopyRunsEndsAfterTheClipboardIsBack)
{
    target.copyDelay = 0.1;
    // The copy takes 0.1 s and the stop comes at 0.03 s. The read still waits for the copy to end
    // near 0.1 s, restores and logs it, and only then throws CancellationError.
    fake.clock.after(0.03, [&] { stop.request_stop(); });
    EXPECT_THROW(read(), CancellationError);
    EXPECT_NEAR(fake.clock.elapsed(), 0.1, 0.03) << "the copy task ran to its end";
    EXPECT_EQ(target.copies, 1);
    EXPECT_TRUE(clipboardIsTheUsers());
    EXPECT_FALSE(service.hasPendingClipboardCleanup());
    EXPECT_TRUE(logged().contains(QStringLiteral("selection_copied route=keyboard")));
}

TEST_F(SelectionServiceTest, CancelledBeforeTheCopyWritesNothing)
{
    fake.keyboard.held = Qt::ControlModifier;
    // Control stays held, so the stop at 0.05 s arrives during the wait for release, before any
    // write or post.
    fake.clock.after(0.05, [&] { stop.request_stop(); });
    EXPECT_THROW(read(), CancellationError);
    EXPECT_TRUE(fake.clipboard.writes.empty());
    EXPECT_FALSE(fake.journal.contains(QStringLiteral("post copy")));
}

TEST_F(SelectionServiceTest, ASecondReadWaitsForTheFirstRestoration)
{
    target.copyDelay = 0.1;
    awaitBlocking([&]() -> QCoro::Task<> {
        auto first = service.read(std::nullopt, {});
        // The first read is still copying when the second starts, so a cleanup is pending. The
        // journal shows the second marker only after the first restore.
        EXPECT_TRUE(service.hasPendingClipboardCleanup());
        auto second = service.read(std::nullopt, {});
        EXPECT_EQ((co_await first).text, QStringLiteral("hello"));
        EXPECT_EQ((co_await second).text, QStringLiteral("hello"));
    }());
    const QString restore = restoreEntry;
    EXPECT_EQ(fake.journal.entries,
              (QStringList{QStringLiteral("clipboard marker"), QStringLiteral("post copy"),
                           QStringLiteral("other writer text:hello"), restore, QStringLiteral("clipboard marker"),
                           QStringLiteral("post copy"), QStringLiteral("other writer text:hello"), restore}));
    EXPECT_FALSE(service.hasPendingClipboardCleanup());
}

TEST_F(SelectionServiceTest, ReadsWaitingForTheSameCopyStillTakeTurns)
{
    // Two reads wait for the same running copy; when it ends, only one of
    // them may start its copy, or the other would save the first one's
    // marker as "the user's clipboard".
    target.copyDelay = 0.1;
    // Three reads queue behind one running copy. Each still writes one marker and one restore,
    // three of each in all.
    awaitBlocking([&]() -> QCoro::Task<> {
        auto first = service.read(std::nullopt, {});
        auto second = service.read(std::nullopt, {});
        auto third = service.read(std::nullopt, {});
        EXPECT_EQ((co_await first).text, QStringLiteral("hello"));
        EXPECT_EQ((co_await second).text, QStringLiteral("hello"));
        EXPECT_EQ((co_await third).text, QStringLiteral("hello"));
    }());
    EXPECT_EQ(fake.journal.count(QStringLiteral("clipboard marker")), 3);
    EXPECT_EQ(fake.journal.count(restoreEntry), 3);
    EXPECT_TRUE(clipboardIsTheUsers());
    EXPECT_FALSE(service.hasPendingClipboardCleanup());
}

TEST_F(SelectionServiceTest, FinishClipboardCleanupWaitsForTheRunningCopy)
{
    target.copyDelay = 0.1;
    awaitBlocking([&]() -> QCoro::Task<> {
        std::stop_source cancelReader;
        auto reading = service.read(std::nullopt, cancelReader.get_token());
        // The reader is cancelled at once, yet finishClipboardCleanup must not return before the
        // running copy has restored the clipboard. Awaiting the read afterwards may throw
        // CancellationError, which is expected here.
        cancelReader.request_stop();
        co_await service.finishClipboardCleanup();
        EXPECT_FALSE(service.hasPendingClipboardCleanup());
        EXPECT_TRUE(clipboardIsTheUsers()) << "back before the wait ends";
        try {
            co_await reading;
        } catch (const CancellationError &) {
        }
    }());
}

TEST_F(SelectionServiceTest, FocusedElementOfTheApplicationOrItsHelperProcesses)
{
    // The desktop focus sits in a process the editor started (5000) or in an
    // unrelated one (6000); the editor's own focus is `target.field`.
    fake.workspace.parents = {{5000, editorPid}, {5001, 5000}, {6000, 1}, {editorPid, 1}};
    struct Case {
        std::optional<qint64> owner;
        bool desktopFocusWins;
    };
    const Case cases[] = {
        {editorPid, true}, {5000, true}, {5001, true}, {6000, false}, {std::nullopt, false}, {9999, false},
    };
    for (const Case &c : cases) {
        auto element = std::make_shared<FakeElement>(0, QStringLiteral("focus"));
        element->pid = c.owner;
        fake.accessibility.focused = element;
        const AccessibilityElementPtr found = service.focusedElement(target.application);
        EXPECT_EQ(found == element, c.desktopFocusWins) << c.owner.value_or(-1);
        EXPECT_EQ(found == target.field, !c.desktopFocusWins) << c.owner.value_or(-1);
    }
    // A parent chain that loops never makes a member.
    fake.workspace.parents = {{7000, 7001}, {7001, 7000}};
    // A two-process loop must end the parent walk with a no instead of running forever.
    EXPECT_FALSE(service.belongs(FakeElement(7000), target.application));
}

TEST_F(SelectionServiceTest, PreparesEachApplicationOnce)
{
    read();
    read();
    EXPECT_EQ(target.root->preparations, 1);
    // Two reads of the same process prepare it only once, while a process with another pid counts
    // as new and is prepared again.
    FakeTargetApplication restarted(fake, editorPid + 1);
    restarted.bringToFront();
    restarted.field->show(QString(), QStringLiteral("x"), QString());
    read();
    EXPECT_EQ(restarted.root->preparations, 1) << "a new process is prepared again";
}

TEST_F(SelectionServiceTest, RequestPermissionLogsTheAnswer)
{
    fake.trust.trusted = false;
    fake.trust.grantsOnRequest = false;
    // Each request is counted and logged with the trust the platform reports afterwards, at info
    // level in the selection category.
    service.requestPermission();
    fake.trust.grantsOnRequest = true;
    service.requestPermission();
    EXPECT_EQ(fake.trust.requests, 2);
    EXPECT_EQ(logged(), (QStringList{QStringLiteral("accessibility_requested trusted=false"),
                                     QStringLiteral("accessibility_requested trusted=true")}));
    EXPECT_EQ(log.lines().at(0).level, LogLevel::info);
    EXPECT_EQ(log.lines().at(0).category, LogCategory::selection);
}
