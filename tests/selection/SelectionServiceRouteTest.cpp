/*
 * Tests which route SelectionService::read takes to get the selected text: the primary selection,
 * accessibility, or a keyboard copy through the clipboard. Each case arranges a scene, reads, and
 * takes the route from the first log line that names one. Further tests check that terminals
 * receive no copy or paste keys, and how reading and replacing behave when accessibility is not
 * trusted. A last test checks that replace waits for the shortcut's held modifiers to be released
 * before pasting.
 */
#include "tests/QtPrinters.h"
#include "tests/selection/SelectionServiceFixture.h"

using Kind = VelmoraError::Kind;

namespace {

// How the text of the selection was read, from the log.
QString routeOf(const QStringList &lines)
{
    // Returns everything after the first '=' of the first route line, or an empty string when no
    // line names a route.
    for (const QString &line : lines) {
        if (line.startsWith(QStringLiteral("selection_read route=")) ||
            line.startsWith(QStringLiteral("selection_copied route=")))
            return line.section(u'=', 1);
    }
    return {};
}

// In the parents table below, helperPid is a child of the editor and otherPid is a child of
// process 1.
constexpr qint64 helperPid = 5000;
constexpr qint64 otherPid = 6000;

} // namespace

class ReadRouteTest : public SelectionServiceTest {};

TEST_F(ReadRouteTest, FreshPrimarySelectionIsReadWithoutKeysOrTheClipboard)
{
    fake.primarySelection.owner = editorPid;
    fake.primarySelection.contents = QStringLiteral("hello");
    // Alt still held does not delay a primary read, because no key is sent.
    fake.keyboard.held = Qt::AltModifier; // the shortcut is still down

    const SelectedText selection = read();

    EXPECT_EQ(selection.text, QStringLiteral("hello"));
    EXPECT_EQ(selection.element, target.field);
    // "hello" starts at index 4 of "Say hello to everyone. Bye." and is 5 long; the context is the
    // sentence around it.
    EXPECT_EQ(selection.range, (TextRange{4, 5}));
    EXPECT_EQ(selection.anchor, QRectF(100, 200, 40, 18));
    EXPECT_EQ(selection.context, QStringLiteral("Say hello to everyone."));
    // Reading the primary selection is the only command issued.
    EXPECT_EQ(fake.journal.entries, QStringList{QStringLiteral("read primary")});
    EXPECT_TRUE(fake.clipboard.writes.empty());
    EXPECT_EQ(logged(), QStringList{QStringLiteral("selection_read route=primary")});
    EXPECT_EQ(fake.clock.elapsed(), 0.0) << "no key is sent, so none has to be released";
}

TEST_F(ReadRouteTest, TheRouteThatReads)
{
    struct Case {
        const char *name;
        std::function<void(SelectionScene &)> arrange;
        QString route;
    };
    // An owner of nullopt stands for a primary selection the case table describes as older than
    // the last key or click.
    const auto primary = [](std::optional<qint64> owner, std::optional<QString> text) {
        return [owner, text](SelectionScene &s) {
            s.fake.primarySelection.owner = owner;
            s.fake.primarySelection.contents = text;
        };
    };
    // Turns on reported selected text with the given role. When `shown` is given, accessibility
    // reports that text while the copy delivers "hello" 2 ms after the key.
    const auto accessible = [](std::optional<AccessibilityRole> role, std::optional<QString> shown = std::nullopt) {
        return [role, shown](SelectionScene &s) {
            s.target.field->reportsSelectedText = true;
            s.target.field->roleValue = role;
            if (shown) {
                s.target.field->selectionTextOverride = shown;
                // The copy gives the text behind the objects.
                s.fake.keyboard.onCommand = [&s](CommandKey) {
                    s.fake.clock.after(0.002, [&s] { s.fake.clipboard.takeText(QStringLiteral("hello")); });
                };
            }
        };
    };
    // In these rows the primary selection is used when the editor or its child owns it and it
    // holds more than blanks. Accessibility is used for text areas and text fields whose text has
    // no U+FFFC. Every other row falls back to the keyboard copy.
    const Case cases[] = {
        {"primary of the application", primary(editorPid, QStringLiteral("hello")), QStringLiteral("primary")},
        {"primary of a process it started", primary(helperPid, QStringLiteral("hello")), QStringLiteral("primary")},
        {"primary of another application", primary(otherPid, QStringLiteral("hello")), QStringLiteral("keyboard")},
        {"primary older than the last key or click", primary(std::nullopt, QStringLiteral("hello")),
         QStringLiteral("keyboard")},
        {"primary without text", primary(editorPid, std::nullopt), QStringLiteral("keyboard")},
        {"primary of blanks", primary(editorPid, QStringLiteral(" \n")), QStringLiteral("keyboard")},
        {"primary taken by another application while it is read",
         [](SelectionScene &s) {
             s.fake.primarySelection.owner = editorPid;
             s.fake.primarySelection.contents = QStringLiteral("hello");
             // Ownership moves to another process during the read itself, so the text already read
             // is thrown away.
             s.fake.primarySelection.onRead = [&s] { s.fake.primarySelection.owner = otherPid; };
         },
         QStringLiteral("keyboard")},
        {"accessibility of a text area", accessible(AccessibilityRole::textArea), QStringLiteral("accessibility")},
        {"accessibility of a text field", accessible(AccessibilityRole::textField), QStringLiteral("accessibility")},
        // A paragraph reports its own part of a longer selection.
        {"accessibility of a paragraph", accessible(AccessibilityRole::other), QStringLiteral("keyboard")},
        {"accessibility of an element of unknown role", accessible(std::nullopt), QStringLiteral("keyboard")},
        {"accessibility of a web document with objects in the selection",
         accessible(AccessibilityRole::webArea, QStringLiteral("\uFFFC")), QStringLiteral("keyboard")},
        {"accessibility giving an object replacement character",
         accessible(AccessibilityRole::textArea, QStringLiteral("he\uFFFCllo")), QStringLiteral("keyboard")},
        {"fresh primary before accessibility",
         [&](SelectionScene &s) {
             accessible(AccessibilityRole::textArea)(s);
             primary(editorPid, QStringLiteral("hello"))(s);
         },
         QStringLiteral("primary")},
    };
    for (const Case &c : cases) {
        SelectionScene row;
        // Maps each child process to its parent, which the read uses to accept a primary owned by
        // the editor's helper.
        row.fake.workspace.parents = {{helperPid, editorPid}, {otherPid, 1}, {editorPid, 1}};
        LogCapture capture;
        c.arrange(row);
        EXPECT_EQ(row.read().text, QStringLiteral("hello")) << c.name;
        QStringList lines;
        for (const QString &line : capture.messages())
            lines.append(line);
        EXPECT_EQ(routeOf(lines), c.route) << c.name;
        const bool copied = c.route == QStringLiteral("keyboard");
        // Only the keyboard route writes to the clipboard, and the clipboard must end up as the
        // user left it.
        EXPECT_EQ(row.fake.clipboard.writes.empty(), !copied) << c.name << ": only a copy writes the clipboard";
        EXPECT_TRUE(row.clipboardIsTheUsers()) << c.name;
    }
}

TEST_F(ReadRouteTest, TerminalsGetNoKeys)
{
    struct Case {
        const char *name;
        std::function<void(SelectionScene &)> arrange;
        std::optional<Kind> expected;
    };
    // A window class of "XTerm" marks the application as a terminal even though the field's role
    // is just `other`.
    const auto xterm = [](SelectionScene &s) {
        s.target.application.identifier = QStringLiteral("XTerm");
        s.target.bringToFront();
        s.target.field->roleValue = AccessibilityRole::other;
    };
    const Case cases[] = {
        {"window class of a terminal, fresh primary",
         [&](SelectionScene &s) {
             xterm(s);
             s.fake.primarySelection.owner = editorPid;
             s.fake.primarySelection.contents = QStringLiteral("hello");
         },
         std::nullopt},
        {"window class of a terminal, old primary", xterm, Kind::noSelection},
        {"terminal role, selection shown through accessibility",
         [](SelectionScene &s) {
             s.target.field->roleValue = AccessibilityRole::terminal;
             s.target.field->reportsSelectedText = true;
         },
         std::nullopt},
        {"terminal role, nothing selected",
         [](SelectionScene &s) { s.target.field->roleValue = AccessibilityRole::terminal; }, Kind::noSelection},
    };
    // The edit menu is added in every row, so the checks below show that neither keys nor the menu
    // are used.
    for (const Case &c : cases) {
        SelectionScene row;
        row.target.addEditMenu();
        c.arrange(row);
        std::optional<Kind> error;
        std::optional<SelectedText> selection;
        // read returns a value, so errors are caught here rather than through errorOf.
        try {
            selection = row.read();
        } catch (const VelmoraError &e) {
            error = e.kind();
        }
        EXPECT_EQ(error, c.expected) << c.name;
        if (selection) {
            EXPECT_EQ(selection->text, QStringLiteral("hello")) << c.name;
            // A selection read from a terminal is never replaced; replace refuses it as
            // notEditable.
            EXPECT_EQ(row.errorOf([&] { awaitBlocking(row.service.replace(*selection, QStringLiteral("x"), {})); }),
                      Kind::notEditable)
                << c.name;
        }
        EXPECT_FALSE(row.fake.journal.contains(QStringLiteral("post copy"))) << c.name;
        EXPECT_FALSE(row.fake.journal.contains(QStringLiteral("press Copy"))) << c.name;
        EXPECT_FALSE(row.fake.journal.contains(QStringLiteral("post paste"))) << c.name;
        EXPECT_TRUE(row.fake.clipboard.writes.empty()) << c.name;
    }
}

TEST_F(ReadRouteTest, AccessibilitySwitchedOffStillReadsThroughTheKeyboard)
{
    target.addEditMenu();
    // Accessibility is untrusted, so the read can use nothing but keystrokes.
    fake.trust.trusted = false;

    const SelectedText selection = read();

    EXPECT_EQ(selection.text, QStringLiteral("hello"));
    EXPECT_FALSE(selection.element) << "nothing is asked of accessibility";
    EXPECT_FALSE(selection.window);
    EXPECT_FALSE(selection.anchor);
    // The accessibility root was never prepared, so no accessibility request was made.
    EXPECT_EQ(target.root->preparations, 0);
    EXPECT_FALSE(fake.journal.contains(QStringLiteral("press Copy"))) << "the menu is found through accessibility";
    EXPECT_EQ(logged(), QStringList{QStringLiteral("selection_copied route=keyboard")});
    EXPECT_TRUE(clipboardIsTheUsers());

    // Whether a paste took cannot be told without it: nothing is pasted.
    EXPECT_EQ(errorOf([&] { awaitBlocking(service.replace(selection, QStringLiteral("x"), {})); }),
              Kind::accessibility);
    EXPECT_FALSE(fake.journal.contains(QStringLiteral("post paste")));

    // Where keys reach no other application, nothing reads without it.
    fake.keyboard.reachesApplications = false;
    // When keys reach no application as well, no route is left for reading.
    EXPECT_EQ(readError(), Kind::accessibility);
}

TEST_F(ReadRouteTest, AReplacementCopiesOnceTheShortcutsKeysAreLetGoEvenAfterAPrimaryRead)
{
    fake.primarySelection.owner = editorPid;
    fake.primarySelection.contents = QStringLiteral("hello");
    // Both modifiers stay held until 0.1 s.
    fake.keyboard.held = Qt::AltModifier | Qt::ShiftModifier;
    fake.clock.after(0.1, [&] { fake.keyboard.held = {}; });
    std::optional<double> pastedAt;
    // Records the moment the paste key is posted, then runs the usual handler.
    fake.keyboard.onCommand = [&, answer = fake.keyboard.onCommand](CommandKey key) {
        if (key == CommandKey::paste)
            pastedAt = fake.clock.elapsed();
        answer(key);
    };

    awaitBlocking(service.replace(read(), QStringLiteral("привет"), {}));

    ASSERT_TRUE(pastedAt);
    EXPECT_GE(*pastedAt, 0.1) << "posted while Alt and Shift were down, Control+V would be another command";
    // The read came from the primary selection, so the single copy is the fresh one replace makes
    // itself.
    EXPECT_EQ(fake.journal.count(QStringLiteral("post copy")), 1);
    EXPECT_EQ(target.field->text, QStringLiteral("Say привет to everyone. Bye."));
}
