// Velmora as people run it: the velmora program on the test desktop with the
// known-answer model, reading from and writing into real GTK 3 and Qt 6
// applications, driven by real key presses.
#include "tests/app/VelmoraProgram.h"
#include "tests/desktop/DesktopTest.h"
#include "platform/linux/x11/X11Connection.h"
#include "tools/test-desktop/AccessibleTree.h"
#include "tools/test-desktop/OtherXClient.h"
#include "tools/test-desktop/TargetApplication.h"
#include "tools/test-desktop/ToolOutput.h"
#include "tools/test-desktop/VelmoraWindows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <optional>

namespace {

class VelmoraDesktop : public DesktopTest, protected VelmoraProgram {
public:
    void SetUp() override
    {
        DesktopTest::SetUp();
        if (IsSkipped())
            return;
        installModel();
    }

    // Starts Velmora and waits until it has launched; its log, shown here
    // too, says so once its shortcuts are registered.
    void startVelmora(const QProcessEnvironment &variables)
    {
        ASSERT_NO_FATAL_FAILURE(launch(variables));
        // Probing earlier would hold the shortcut just when Velmora asks for
        // it, and Velmora would fall back to another one.
        ASSERT_FALSE(OtherXClient(QStringLiteral("alt+t")).holdsGrab()) << "Velmora did not take its shortcuts";
    }
    void startVelmora() { startVelmora(environment()); }

    // Sends SIGTERM and expects velmora to end cleanly within 10 s; gives
    // how long it took in milliseconds.
    qint64 terminateVelmora()
    {
        QElapsedTimer quitting;
        quitting.start();
        ::kill(pid_t(velmora.processId()), SIGTERM);
        EXPECT_TRUE(velmora.waitForFinished(10000));
        EXPECT_EQ(velmora.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(velmora.exitCode(), 0);
        return quitting.elapsed();
    }

    // Selects the whole text in the target's entry and presses the shortcut.
    void pressOnSelection(TargetApplication &target, const QString &text, const QString &combination)
    {
        target.show(QStringLiteral("entry"), text, text);
        ASSERT_TRUE(waitUntilFrontmost(target.processId()));
        OtherXClient::type(combination);
    }
};

// The same scenes in a GTK 3 and a Qt 6 application.
class VelmoraInTargets : public VelmoraDesktop, public testing::WithParamInterface<TargetApplication::Toolkit> {};

// The user's clipboard in two formats, owned by a Qt application (the GTK
// target cannot offer several formats).
const ClipboardItem usersClipboard{
    {QStringLiteral("text/plain"), QByteArrayLiteral("mine")},
    {QStringLiteral("text/html"), QByteArrayLiteral("<b>mine</b>")},
};

// The formats of a clipboard with their sizes, for failure messages.
std::string formatsOf(const ClipboardItem &item)
{
    std::string listed;
    for (const auto &[format, bytes] : item)
        listed += format.toStdString() + " (" + std::to_string(bytes.size()) + ") ";
    return listed;
}

// Whether the clipboard, as the application sees it, offers every format of
// `expected` with its bytes.
bool sees(TargetApplication &application, const ClipboardItem &expected)
{
    const ClipboardItem now = application.clipboard();
    return std::all_of(expected.begin(), expected.end(), [&](const auto &format) {
        return now.contains(format.first) && now.at(format.first) == format.second;
    });
}

bool seesUsersClipboard(TargetApplication &application) { return sees(application, usersClipboard); }

TEST_P(VelmoraInTargets, TranslatesLearnsAndSavesWhatIsSelected)
{
    TargetApplication target(GetParam());
    startVelmora();
    ASSERT_NO_FATAL_FAILURE(pressOnSelection(target, QStringLiteral("Sounds good"), QStringLiteral("alt+t")));
    ASSERT_TRUE(popupShows(QStringLiteral("Звучит хорошо"))) << screen();

    ASSERT_TRUE(press(QStringLiteral("Посмотреть как применяется"))) << screen();
    EXPECT_TRUE(popupShows(QStringLiteral("Sounds good, I'll book a table."))) << screen();
    ASSERT_TRUE(press(QStringLiteral("Что это значит?"))) << screen();
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const AccessibleTree::Node &node : AccessibleTree::showing(velmora.processId())) {
                if (node.text.startsWith(QStringLiteral("\"Sounds good\" — неформальный")) ||
                    node.name.startsWith(QStringLiteral("\"Sounds good\" — неформальный")))
                    return true;
            }
            return false;
        },
        60000))
        << screen();

    ASSERT_TRUE(press(QStringLiteral("Сохранить в словарь"))) << screen();
    ASSERT_TRUE(waitUntil([&] { return savedEntries().size() == 1; }));
    const QJsonObject entry = savedEntries().first().toObject();
    EXPECT_EQ(entry[QStringLiteral("source")].toString(), QStringLiteral("Sounds good"));
    EXPECT_EQ(entry[QStringLiteral("translation")].toString(), QStringLiteral("Звучит хорошо"));

    // Launching Velmora again opens the home window of the running one, once
    // the popup is closed.
    ASSERT_TRUE(press(QStringLiteral("Закрыть"))) << screen();
    ASSERT_TRUE(waitUntil([&] { return !AccessibleTree::shows(velmora.processId(), QStringLiteral("Звучит хорошо")); }))
        << screen();
    QProcess second;
    second.setProcessEnvironment(environment());
    second.start(QStringLiteral(VELMORA_EXECUTABLE), {});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(waitUntil([&] { return AccessibleTree::shows(velmora.processId(), QStringLiteral("Мой словарь")); }))
        << screen();
    ASSERT_TRUE(press(QStringLiteral("Мой словарь"))) << screen();
    EXPECT_TRUE(popupShows(QStringLiteral("Sounds good"), 10000)) << "the dictionary lists the entry\n" << screen();
}

TEST_P(VelmoraInTargets, ReplacesTheSelectionAndGivesTheClipboardBack)
{
    TargetApplication owner(TargetApplication::Toolkit::qt);
    owner.setClipboard(usersClipboard);
    TargetApplication target(GetParam());
    startVelmora();
    const QString russian = QStringLiteral("Давай перенесём встречу на завтра.");
    ASSERT_NO_FATAL_FAILURE(pressOnSelection(target, russian, QStringLiteral("alt+shift+t")));
    ASSERT_TRUE(waitUntil(
        [&] { return target.value(QStringLiteral("entry")) == QStringLiteral("Let's move the meeting to tomorrow."); },
        60000))
        << target.value(QStringLiteral("entry")).toStdString();
    EXPECT_TRUE(waitUntil([&] { return seesUsersClipboard(owner); })) << "the user's clipboard is back in both formats";
}

TEST_P(VelmoraInTargets, ProofreadsAndWritesTheCorrectionBack)
{
    TargetApplication target(GetParam());
    startVelmora();
    ASSERT_NO_FATAL_FAILURE(pressOnSelection(target, QStringLiteral("I has a apple."), QStringLiteral("alt+p")));
    ASSERT_TRUE(popupShows(QStringLiteral("I have an apple."))) << screen();
    ASSERT_TRUE(press(QStringLiteral("Заменить в тексте"))) << screen();
    EXPECT_TRUE(waitUntil([&] { return target.value(QStringLiteral("entry")) == QStringLiteral("I have an apple."); },
                          10000))
        << target.value(QStringLiteral("entry")).toStdString();
}

TEST_P(VelmoraInTargets, QuitsWithinThreeSecondsWhileWorkingAndTheClipboardOutlivesIt)
{
    // Desktops keep the clipboard of an application that ends through their
    // clipboard manager; this one stands in for theirs.
    QProcess clipboardManager;
    clipboardManager.start(QStringLiteral(VELMORA_CLIPBOARD_MANAGER), {});
    ASSERT_TRUE(clipboardManager.waitForReadyRead(5000));
    TargetApplication owner(TargetApplication::Toolkit::qt);
    owner.setClipboard(usersClipboard);
    TargetApplication target(GetParam());
    startVelmora();
    const QString russian = QStringLiteral("Давай перенесём встречу на завтра.");
    ASSERT_NO_FATAL_FAILURE(pressOnSelection(target, russian, QStringLiteral("alt+shift+t")));
    EXPECT_LE(terminateVelmora(), 3500);
    EXPECT_TRUE(seesUsersClipboard(owner)) << "the clipboard manager keeps the user's clipboard in both formats";
    clipboardManager.closeWriteChannel();
    clipboardManager.waitForFinished(5000);
}

// The user's clipboard in the formats applications put there: text, markup,
// a picture and a private format.
const ClipboardItem richClipboard{
    {QStringLiteral("text/plain"), QByteArrayLiteral("mine")},
    {QStringLiteral("text/html"), QByteArrayLiteral("<b>mine</b>")},
    {QStringLiteral("image/png"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
    {QStringLiteral("application/x-velmora-test"), QByteArray("\x00\x01\xffraw", 6)},
};

// A clipboard manager as desktops run one: the test desktop's own, or the
// one in Xfce's settings daemon.
struct ClipboardManager {
    const char *name;
    QString program;
    QStringList arguments;
};

bool clipboardManagerRuns()
{
    const X11Connection x11 = X11Connection::fromApplication();
    const xcb_get_selection_owner_cookie_t cookie =
        xcb_get_selection_owner(x11.connection(), x11.atom("CLIPBOARD_MANAGER"));
    xcb_get_selection_owner_reply_t *reply = xcb_get_selection_owner_reply(x11.connection(), cookie, nullptr);
    const bool owned = reply && reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

TEST_F(VelmoraDesktop, TheUsersClipboardOutlivesEveryEndingWhereAClipboardManagerRuns)
{
    // After a replacement Velmora serves the user's clipboard, whose owner
    // still runs. However Velmora ends, with a manager the clipboard stays in
    // every format; without one it is gone, but never the selection or the
    // pasted text in its place.
    const std::optional<ClipboardManager> managers[] = {
        ClipboardManager{"the test desktop's clipboard manager", QStringLiteral(VELMORA_CLIPBOARD_MANAGER), {}},
        ClipboardManager{"xfsettingsd", QStringLiteral("xfsettingsd"), {QStringLiteral("--disable-wm-check")}},
        std::nullopt,
    };
    const struct {
        const char *name;
        int signal;
        bool orderly;
    } endings[] = {
        {"SIGTERM", SIGTERM, true},
        {"SIGINT", SIGINT, true},
        {"SIGHUP", SIGHUP, true},
        {"SIGKILL", SIGKILL, false},
    };
    const QString russian = QStringLiteral("Давай перенесём встречу на завтра.");
    const QString english = QStringLiteral("Let's move the meeting to tomorrow.");
    TargetApplication owner(TargetApplication::Toolkit::qt);
    TargetApplication target(TargetApplication::Toolkit::gtk);
    for (const std::optional<ClipboardManager> &manager : managers) {
        for (const auto &ending : endings) {
            SCOPED_TRACE(std::string(ending.name) + ", " + (manager ? manager->name : "no clipboard manager"));
            QProcess running;
            if (manager) {
                running.start(manager->program, manager->arguments);
                if (!running.waitForStarted(5000)) {
                    ADD_FAILURE() << manager->program.toStdString() << " is not installed";
                    break;
                }
                ASSERT_TRUE(waitUntil(clipboardManagerRuns, 10000));
            }
            owner.setClipboard(richClipboard);
            startVelmora();
            ASSERT_NO_FATAL_FAILURE(pressOnSelection(target, russian, QStringLiteral("alt+shift+t")));
            ASSERT_TRUE(waitUntil([&] { return target.value(QStringLiteral("entry")) == english; }, 60000))
                << target.value(QStringLiteral("entry")).toStdString();
            ASSERT_TRUE(waitUntil([&] { return sees(owner, richClipboard); }))
                << "the clipboard is back after the replacement: " << formatsOf(owner.clipboard());
            // The manager fetches the contents in the background.
            waitUntil([] { return false; }, 500);

            ::kill(pid_t(velmora.processId()), ending.signal);
            ASSERT_TRUE(velmora.waitForFinished(10000));
            if (ending.orderly) {
                EXPECT_EQ(velmora.exitStatus(), QProcess::NormalExit);
                EXPECT_EQ(velmora.exitCode(), 0);
            }
            if (manager) {
                EXPECT_TRUE(sees(owner, richClipboard)) << formatsOf(owner.clipboard());
            } else {
                const ClipboardItem after = owner.clipboard();
                const auto holds = [&](const QString &text) {
                    const auto plain = after.find(QStringLiteral("text/plain"));
                    return plain != after.end() && plain->second == text.toUtf8();
                };
                EXPECT_FALSE(holds(russian) || holds(english)) << "the clipboard holds a text Velmora put there";
            }
            running.terminate();
            running.waitForFinished(5000);
            ASSERT_TRUE(waitUntil([] { return !clipboardManagerRuns(); }, 5000));
        }
    }
}

TEST_F(VelmoraDesktop, RunsAndQuitsOnADesktopWithoutAnAccessibilityBus)
{
    // As where at-spi2-core is missing or its address is stale.
    QProcessEnvironment variables = environment();
    variables.insert(QStringLiteral("AT_SPI_BUS_ADDRESS"), QStringLiteral("unix:path=") + home.filePath(QStringLiteral("gone")));
    ASSERT_NO_FATAL_FAILURE(startVelmora(variables));
    waitUntil([] { return false; }, 1000);
    ASSERT_EQ(velmora.state(), QProcess::Running);
    terminateVelmora();
}

// Where the tray icon is, once the tray host has embedded it: a small window
// whose place has settled (the host moves it while it makes room).
QRect trayIconGeometry()
{
    const auto icon = [] {
        for (const VelmoraWindow &window : velmoraWindows()) {
            if (window.geometry.width() <= 64)
                return window.geometry;
        }
        return QRect();
    };
    const QRect first = icon();
    waitUntil([] { return false; }, 200);
    const QRect second = icon();
    return first == second ? first : QRect();
}

// Whether one of Velmora's menus is open on screen: the only large window of
// ours that bypasses the window manager.
bool menuIsOpen()
{
    for (const VelmoraWindow &window : velmoraWindows()) {
        if (window.geometry.width() <= 64)
            continue;
        const QString state = toolOutput(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window.id});
        if (state.contains(QStringLiteral("IsViewable")) && state.contains(QStringLiteral("Override Redirect State: yes")))
            return true;
    }
    return false;
}

TEST_F(VelmoraDesktop, TheTrayIconsMenuRunsItsCommands)
{
    QProcess tray;
    tray.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                                          QStringLiteral("right"), QStringLiteral("--widthtype"),
                                          QStringLiteral("request"), QStringLiteral("--height"), QStringLiteral("24")});
    ASSERT_TRUE(tray.waitForStarted(5000)) << "trayer, the tray host of the test desktop, is not installed";
    TargetApplication target(TargetApplication::Toolkit::gtk);
    target.show(QStringLiteral("entry"), QStringLiteral("Sounds good"), QStringLiteral("Sounds good"));
    startVelmora();
    ASSERT_TRUE(waitUntilFrontmost(target.processId()));
    ASSERT_TRUE(waitUntil([&] { return !trayIconGeometry().isEmpty(); })) << "the icon is not in the tray";

    // Menus that pop up are not in the accessibility tree: the keyboard
    // chooses the row, as a person could, once the menu is open.
    const auto choose = [&](int row, const QString &shown) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            QRect icon;
            if (!waitUntil([&] { return !(icon = trayIconGeometry()).isEmpty(); }))
                return false;
            OtherXClient::click(icon.center());
            if (!waitUntil(menuIsOpen, 5000))
                continue;
            for (int i = 0; i < row; ++i)
                OtherXClient::type(QStringLiteral("down"));
            OtherXClient::type(QStringLiteral("return"));
            if (popupShows(shown, 15000))
                return true;
            OtherXClient::type(QStringLiteral("escape"));
        }
        return false;
    };
    EXPECT_TRUE(choose(1, QStringLiteral("Звучит хорошо"))) << "Перевести выделенное\n" << screen();
    OtherXClient::type(QStringLiteral("escape")); // closes the popup
    EXPECT_TRUE(choose(4, QStringLiteral("Сохранённые слова и фразы"))) << "Словарь\n" << screen();
    tray.kill();
    tray.waitForFinished(5000);
}

INSTANTIATE_TEST_SUITE_P(Targets, VelmoraInTargets,
                         testing::Values(TargetApplication::Toolkit::gtk, TargetApplication::Toolkit::qt),
                         [](const testing::TestParamInfo<TargetApplication::Toolkit> &info) {
                             return std::string(TargetApplication::name(info.param));
                         });

} // namespace
