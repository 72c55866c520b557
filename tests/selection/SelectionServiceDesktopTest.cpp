#include "tests/QtPrinters.h"
#include "selection/SelectionService.h"

#include "platform/Log.h"
#include "shortcuts/Hotkeys.h"
#include "state/VelmoraError.h"
#include "tests/AwaitBlocking.h"
#include "tests/desktop/DesktopTest.h"
#include "tools/test-desktop/OtherXClient.h"
#include "tools/test-desktop/TargetApplication.h"
#include "tools/test-desktop/ToolOutput.h"

#include <QProcess>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using Toolkit = TargetApplication::Toolkit;

// The user's own clipboard before a read. On X11 another application owns it
// with rich text and a private format; on Wayland the compositor's
// data-control protocol sets and reads it, as a clipboard manager would.
const ClipboardItem usersClipboard{
    {"text/html", QByteArray("<p>Owner's <i>rich</i> text</p>")},
    {"application/x-velmora-test", QByteArray("\x00\x7F\xFEprivate", 10)},
    {"text/plain;charset=utf-8", QByteArray("Owner's rich text")},
};
const QString usersText = QStringLiteral("Owner's own words");

// A started read, as the translation workflow starts it from the hot key.
QCoro::Task<> readInto(SelectionService &service, std::optional<QString> &text)
{
    try {
        text = (co_await service.read(std::nullopt, {})).text;
    } catch (const VelmoraError &error) {
        text = "failed: " + error.description();
    }
}

bool contains(const std::vector<QString> &messages, const QString &message)
{
    return std::find(messages.begin(), messages.end(), message) != messages.end();
}

std::string joined(const std::vector<QString> &messages)
{
    QStringList lines(messages.begin(), messages.end());
    return lines.join(u'\n').toStdString();
}

// SelectionService on the back end of the test desktop's session, reading
// from and writing into real GTK 3, GTK 4 and Qt 6 windows: on X11 through
// the primary selection, accessibility or a copy, and a paste; on Wayland
// through accessibility alone.
class SelectionServiceDesktopTest : public DesktopTest, public testing::WithParamInterface<Toolkit> {
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        if (IsSkipped())
            return;
        if (GetParam() == Toolkit::gtk4 && !throughAccessibility())
            GTEST_SKIP() << "the GTK 4 target has no Edit menu and does not report the clipboard";
        service = std::make_unique<SelectionService>(platform());
        if (throughAccessibility()) {
            QProcess::execute(QStringLiteral("wl-copy"), {usersText});
        } else {
            m_clipboardOwner = std::make_unique<TargetApplication>(Toolkit::qt);
            m_clipboardOwner->setClipboard(usersClipboard);
        }
        m_target = std::make_unique<TargetApplication>(GetParam());
        ASSERT_TRUE(waitUntilFrontmost(m_target->processId())) << "the target never became the active window";
    }

    TargetApplication &target() { return *m_target; }

    // Where no synthetic keys reach other applications (Wayland).
    bool throughAccessibility() { return !platform().keyboard.canPostCommands(); }

    // Shows the text with the selection and waits until the desktop's focus
    // is in the field, as it is by the time a user presses the shortcut.
    void showSelected(const QString &widget, const QString &text, const QString &selected)
    {
        target().show(widget, text, selected);
        ASSERT_TRUE(waitUntil([&] {
            const AccessibilityElementPtr focused = platform().accessibility.focusedElement();
            return focused && focused->processId() == target().processId() &&
                   (widget == "password" || focused->value() == text);
        }));
    }

    SelectedText read() { return awaitBlocking(service->read(std::nullopt, {})); }

    // A key that changes nothing in the application; the primary selection
    // may be out of date afterwards, as far as anyone can tell. Pressed
    // twice: one key is the shortcut's, which this read goes without.
    void pressKeyAfterSelecting()
    {
        OtherXClient::type(QStringLiteral("scroll"));
        OtherXClient::type(QStringLiteral("scroll"));
        ASSERT_TRUE(waitUntil([&] { return !platform().primarySelection.freshOwner(); }))
            << "a key pressed after selecting leaves the primary selection fresh";
    }

    VelmoraError::Kind failureOf(const std::function<void()> &action)
    {
        try {
            action();
        } catch (const VelmoraError &error) {
            return error.kind();
        }
        ADD_FAILURE() << "no VelmoraError";
        return VelmoraError::Kind::engine;
    }

    // The clipboard holds exactly what the user had put there.
    void expectUsersClipboard()
    {
        if (throughAccessibility()) {
            EXPECT_EQ(toolOutput(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")}), usersText);
            return;
        }
        const ClipboardItem seen = target().clipboard();
        for (const auto &[format, bytes] : usersClipboard) {
            ASSERT_TRUE(seen.count(format)) << format.toStdString();
            EXPECT_EQ(seen.at(format), bytes) << format.toStdString();
        }
        EXPECT_FALSE(seen.count(ClipboardFormat::marker));
    }

    std::unique_ptr<SelectionService> service;

private:
    std::unique_ptr<TargetApplication> m_clipboardOwner;
    std::unique_ptr<TargetApplication> m_target;
};

TEST_P(SelectionServiceDesktopTest, ReadsTheSelectionWithRangeAnchorAndContext)
{
    struct Case {
        const char *name;
        const char *widget;
        QString text;
        QString selected;
        QString context;
    };
    const QString smile = QStringLiteral("Start \U0001F600 here. Smile \U0001F600 wide now! End \U0001F44D.");
    const Case cases[] = {
        {"Latin", "text", "It rains. The quick brown fox jumps over the dog. Fine.", "brown fox",
         "The quick brown fox jumps over the dog."},
        {"Cyrillic", "text", "Идёт дождь. Быстрая бурая лиса прыгает через пса. Хорошо.", "бурая лиса",
         "Быстрая бурая лиса прыгает через пса."},
        {"emoji", "text", smile, "\U0001F600 wide", "Smile \U0001F600 wide now!"},
        {"emoji in a line", "entry", smile, "\U0001F600 wide", "Smile \U0001F600 wide now!"},
    };
    struct Route {
        // Whether a key was pressed after the selection was made, so the
        // primary selection may be out of date.
        bool keySince;
        QString logged;
    };
    // GTK takes the primary selection whenever its selection changes, Qt
    // only when the user selects with keys or the pointer.
    const QString fresh = GetParam() == Toolkit::gtk ? QStringLiteral("selection_read route=primary")
                                                     : QStringLiteral("selection_read route=accessibility");
    const std::vector<Route> routes =
        throughAccessibility()
            ? std::vector<Route>{{false, "selection_read route=accessibility"}}
            : std::vector<Route>{{false, fresh}, {true, "selection_read route=accessibility"}};
    for (const Route &route : routes) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + route.logged.toStdString());
            showSelected(c.widget, c.text, c.selected);
            if (route.keySince) {
                ASSERT_NO_FATAL_FAILURE(pressKeyAfterSelecting());
            }
            LogCapture log;
            const SelectedText selection = read();
            EXPECT_EQ(selection.text, c.selected);
            EXPECT_EQ(selection.application.processId, target().processId());
            ASSERT_TRUE(selection.element);
            EXPECT_TRUE(selection.window);
            EXPECT_EQ(selection.range, (TextRange{c.text.indexOf(c.selected), c.selected.size()}));
            EXPECT_EQ(selection.originalValue, c.text);
            // Wayland toolkits place text in their own window only.
            if (throughAccessibility()) {
                EXPECT_FALSE(selection.anchor);
            } else {
                ASSERT_TRUE(selection.anchor);
                EXPECT_GT(selection.anchor->width(), 0);
            }
            EXPECT_EQ(selection.context, c.context);
            EXPECT_TRUE(contains(log.messages(), route.logged)) << joined(log.messages());
            expectUsersClipboard();
        }
    }
}

TEST_P(SelectionServiceDesktopTest, TextThatOnlyACopyGivesIsCopiedAndTheClipboardRestored)
{
    if (throughAccessibility())
        GTEST_SKIP() << "no copy is made where keys reach no other application";
    // Accessibility does not give a read-only view's selection, and after a
    // key the primary selection may be out of date.
    struct Route {
        bool editMenu;
        QString logged;
    };
    for (const Route &route : {Route{true, "selection_copied route=menu"}, Route{false, "selection_copied route=keyboard"}}) {
        SCOPED_TRACE(route.logged.toStdString());
        target().setEditMenuEnabled(route.editMenu);
        showSelected("readonly", "It rains. The quick brown fox jumps over the dog. Fine.", "brown fox");
        ASSERT_NO_FATAL_FAILURE(pressKeyAfterSelecting());
        LogCapture log;
        const SelectedText selection = read();
        EXPECT_EQ(selection.text, "brown fox");
        EXPECT_EQ(selection.context, "The quick brown fox jumps over the dog.");
        EXPECT_TRUE(contains(log.messages(), route.logged)) << joined(log.messages());
        expectUsersClipboard();
    }
}

TEST_P(SelectionServiceDesktopTest, PasswordFieldIsRefusedWithoutTouchingTheClipboard)
{
    showSelected("password", "hunter2 secret", "secret");
    const quint64 before = platform().clipboard.changeCount();
    EXPECT_EQ(failureOf([&] { read(); }), VelmoraError::Kind::secureField);
    EXPECT_EQ(platform().clipboard.changeCount(), before);
    expectUsersClipboard();
}

TEST_P(SelectionServiceDesktopTest, ReplacesTheSelectionAndVerifiesTheValue)
{
    struct Case {
        QString text;
        QString selected;
        QString replacement;
        QString expected;
    };
    const Case cases[] = {
        {"Say hello to the world.", "hello", "привет \U0001F600", "Say привет \U0001F600 to the world."},
        {"It rains. Smile \U0001F600 wide now! Fine.", "\U0001F600 wide", "grüne лыба",
         "It rains. Smile grüne лыба now! Fine."},
    };
    for (const char *widget : {"entry", "text"}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(widget) + ": " + c.expected.toStdString());
            showSelected(widget, c.text, c.selected);
            const SelectedText selection = read();
            LogCapture log;
            awaitBlocking(service->replace(selection, c.replacement, {}));
            EXPECT_EQ(target().value(widget), c.expected);
            EXPECT_TRUE(contains(log.messages(), "paste_finished verified_value=true"));
            awaitBlocking(service->finishClipboardCleanup());
            expectUsersClipboard();
        }
    }
}

TEST_P(SelectionServiceDesktopTest, ReadOnlyViewIsNotEditable)
{
    showSelected("readonly", "Nothing here can change.", "can change");
    const SelectedText selection = read();
    EXPECT_EQ(selection.text, "can change");
    EXPECT_EQ(failureOf([&] { awaitBlocking(service->replace(selection, "may change", {})); }),
              VelmoraError::Kind::notEditable);
    EXPECT_EQ(target().value("readonly"), "Nothing here can change.");
    expectUsersClipboard();
}

TEST_P(SelectionServiceDesktopTest, FieldThatCutsTheNewTextShortKeepsTheUsersText)
{
    // A paste and GTK's accessibility edit drop what does not fit; Qt's
    // accessibility edit cuts the whole value to the limit.
    const QString text = QStringLiteral("Code: AB-12, then more.");
    target().limitLength(int(text.size()));
    showSelected("entry", text, "AB-12");
    const SelectedText selection = read();
    EXPECT_EQ(failureOf([&] { awaitBlocking(service->replace(selection, "a much longer code", {})); }),
              VelmoraError::Kind::notEditable);
    EXPECT_EQ(target().value("entry"), text);
    expectUsersClipboard();
}

TEST_P(SelectionServiceDesktopTest, HotkeyPressReadsTheSelection)
{
    if (!platform().hotkeys.isAvailable())
        GTEST_SKIP() << "the session grants no system-wide keys";
    struct Case {
        ShortcutStyle style;
        const char *combination;
    };
    // With Alt+T a Qt application sees Alt pressed and released alone
    // unless Velmora taps another key in between; its menu bar would then
    // take the keyboard and swallow the copy.
    const Case cases[] = {{ShortcutStyle::option, "alt+t"}, {ShortcutStyle::controlOption, "ctrl+alt+t"}};
    Hotkeys hotkeys(platform().hotkeys);
    std::optional<QString> readText;
    std::optional<QCoro::Task<>> reading;
    hotkeys.onCommand = [&](Command command) {
        if (command == Command::read)
            reading.emplace(readInto(*service, readText));
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.combination);
        showSelected("entry", "Press the key to read this.", "read this");
        ASSERT_TRUE(hotkeys.registerStyle(c.style));
        readText.reset();
        OtherXClient::type(c.combination);
        ASSERT_TRUE(waitUntil([&] { return readText.has_value(); }));
        EXPECT_EQ(readText, "read this");
    }
    hotkeys.shutdown();
}

INSTANTIATE_TEST_SUITE_P(Toolkits, SelectionServiceDesktopTest, testing::Values(Toolkit::gtk, Toolkit::gtk4, Toolkit::qt),
                         [](const testing::TestParamInfo<Toolkit> &info) {
                             return std::string(TargetApplication::name(info.param));
                         });

} // namespace
