/*
 * Drives the application's two auxiliary windows, the home (settings) window and the dictionary,
 * on a real X desktop. The fixture fills a vocabulary store with the sample entries, sets a
 * Russian locale for the expected texts, and builds AppWindows with menu commands that only record
 * their names. The windows themselves are made lazily by home() and dictionary(). Keys are typed
 * through a separate X client, and the close button is imitated by sending WM_DELETE_WINDOW. The
 * tests check the navigation log, focus, Tab order, shortcuts, sizes and the names given to screen
 * readers.
 */
#include "ui/AppWindows.h"

#include "model/LocalModelStatus.h"
#include "platform/Log.h"
#include "state/Preferences.h"
#include "tests/AwaitBlocking.h"
#include "tests/IsolatedHome.h"
#include "tests/QtPrinters.h"
#include "tests/desktop/DesktopTest.h"
#include "tools/test-desktop/OtherXClient.h"
#include "tools/test-desktop/OwnAccessibleTree.h"
#include "tests/ui/DictionarySamples.h"
#include "ui/SettingsView.h"
#include "ui/VocabularyView.h"
#include "vocabulary/VocabularyStore.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QWindow>

#include <xcb/xcb.h>

namespace {

// gtest takes ownership of the environment and sets it up before any test runs, so every test here
// works under an isolated home.
const auto *const isolatedHome = testing::AddGlobalTestEnvironment(new IsolatedHome);

// The window manager's close button: WM_DELETE_WINDOW sent to the window.
void pressCloseButton(const QWidget &window)
{
    // Only an X11 Qt platform has this native interface; the XCB connection is the application's
    // own.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11->connection();
    // Interns an atom by name, creating it if needed (the 0 flag), and frees the reply. A failed
    // request gives XCB_NONE.
    const auto atom = [connection](const char *name) {
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : XCB_NONE;
        free(reply);
        return value;
    };
    // Value-initialised so every field not set below is zero.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    // Format 32 makes the data a list of 32-bit values, the layout WM_PROTOCOLS messages use.
    event.format = 32;
    event.window = xcb_window_t(window.winId());
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With no propagation and an empty event mask, the message goes to the client that created the
    // window, that is this application.
    xcb_send_event(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    // XCB buffers requests, so nothing reaches the server until the flush.
    xcb_flush(connection);
}

// Each test gets a fresh temporary folder, store, preferences, status and windows, and no window
// exists until home() or dictionary() is called.
class AppWindowsDesktopTest : public DesktopTest {
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        // Without a desktop the base fixture skips the test, and nothing below may run.
        if (IsSkipped())
            return;
        // The window titles and accessible names the tests expect are the Russian ones.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        const QList<VocabularyEntry> samples = DictionarySamples::entries();
        // Walks the newest-first sample list from its end, so the oldest entry is saved first and
        // the newest last; each save is awaited before the next.
        for (auto entry = samples.rbegin(); entry != samples.rend(); ++entry)
            awaitBlocking(store.save(*entry));
        // The three callbacks are the dictionary, settings and quit menu commands, and each one
        // only appends its name to commands.
        windows = std::make_unique<AppWindows>(VelmoraAuxiliaryWindow::MenuCommands{
            [this] { commands.append(QStringLiteral("dictionary")); },
            [this] { commands.append(QStringLiteral("settings")); },
            [this] { commands.append(QStringLiteral("quit")); },
        });
    }

    // Creates the settings window on the first call and returns the same window on every later
    // call.
    VelmoraAuxiliaryWindow &home()
    {
        if (!windows->settingsWindow())
            windows->createSettingsWindow(new SettingsView(preferences, status, {}));
        return *windows->settingsWindow();
    }

    // The view gets no first callback, returns home through the second and closes the dictionary
    // through the third. Like home(), it creates the window once.
    VelmoraAuxiliaryWindow &dictionary()
    {
        if (!windows->vocabularyWindow())
            windows->createVocabularyWindow(new VocabularyView(
                store, {{}, [this] { windows->showHome(); }, [this] { windows->closeDictionary(); }}));
        return *windows->vocabularyWindow();
    }

    // The first wait needs the window manager to activate the window. The second wait processes
    // the pending events once more, so the changes that came with activation are handled before
    // the test reads focus or geometry.
    static bool activeAndStill(QWidget &window)
    {
        return waitUntil([&] { return window.isActiveWindow(); }) && waitUntil([] {
                   QCoreApplication::processEvents();
                   return true;
               });
    }

    // Declared before the members that use its paths, because members are initialised in
    // declaration order.
    QTemporaryDir folder;
    QSettings defaults{folder.filePath(QStringLiteral("defaults.conf")), QSettings::IniFormat};
    Preferences preferences{defaults, true};
    LocalModelStatus status;
    VocabularyStore store{folder.filePath(QStringLiteral("words.json"))};
    std::unique_ptr<AppWindows> windows;
    QStringList commands;
};

} // namespace

// Six operations log six lines. The first showHome runs before either window exists, so both
// appear invisible. home() and dictionary() only create windows and log nothing. After
// closeDictionary, the line leaves out home_visible.
TEST_F(AppWindowsDesktopTest, EachOperationLogsTheVisibilityAfterIt)
{
    // Captures only what is logged from here on.
    LogCapture log;
    windows->showHome();
    home();
    dictionary();
    windows->showHome();
    windows->showDictionary();
    windows->closeDictionary();
    windows->showDictionary();
    windows->showHome();

    const std::vector<QString> expected = {
        "screen=home home_visible=false dictionary_visible=false",
        "screen=home home_visible=true dictionary_visible=false",
        "screen=dictionary home_visible=false dictionary_visible=true",
        "screen=closed dictionary_visible=false",
        "screen=dictionary home_visible=false dictionary_visible=true",
        "screen=home home_visible=true dictionary_visible=false",
    };
    EXPECT_EQ(log.messages(), expected);
    // Every line must be in the navigation category at the standard level.
    for (const LogCapture::Line &line : log.lines()) {
        EXPECT_EQ(line.category, LogCategory::navigation);
        EXPECT_EQ(line.level, LogLevel::standard);
    }
}

TEST_F(AppWindowsDesktopTest, EscapeAndTheCloseButtonHideTheHomeWindowWhichReopensWhereItWas)
{
    VelmoraAuxiliaryWindow &window = home();
    windows->showHome();
    ASSERT_TRUE(activeAndStill(window));
    // Moves the window away from where it was first placed, so the reopen check below cannot pass
    // merely by placing it anew.
    window.move(window.pos() + QPoint(37, 23));
    // A frame position of (0,0) means the window manager has not framed and placed the window yet.
    ASSERT_TRUE(waitUntil([&] { return window.windowHandle()->framePosition() != QPoint(); }));
    const QPoint place = window.pos();

    // A real key press from another X client, not an event posted inside Qt.
    OtherXClient::type(QStringLiteral("escape"));
    ASSERT_TRUE(waitUntil([&] { return !window.isVisible(); }));
    windows->showHome();
    ASSERT_TRUE(activeAndStill(window));
    // Hiding keeps the window object, so showing again reuses it.
    EXPECT_EQ(windows->settingsWindow(), &window) << "the same window";
    EXPECT_EQ(window.pos(), place);

    // The close button must behave like Escape: hide the window and keep its place.
    pressCloseButton(window);
    ASSERT_TRUE(waitUntil([&] { return !window.isVisible(); }));
    windows->showHome();
    ASSERT_TRUE(activeAndStill(window));
    EXPECT_EQ(window.pos(), place);
}

TEST_F(AppWindowsDesktopTest, TheDictionaryOpensOnItsSearchFieldAndEscapeClosesIt)
{
    VelmoraAuxiliaryWindow &window = dictionary();
    windows->showDictionary();
    ASSERT_TRUE(activeAndStill(window));
    // The search field is the window's QLineEdit.
    EXPECT_EQ(QApplication::focusWidget(), window.findChild<QLineEdit *>());

    // Started after the window is shown, so only the Escape close is recorded.
    LogCapture log;
    OtherXClient::type(QStringLiteral("escape"));
    ASSERT_TRUE(waitUntil([&] { return !window.isVisible(); }));
    EXPECT_EQ(log.messages(), std::vector<QString>{"screen=closed dictionary_visible=false"});
}

// The accessible names of the controls Tab reaches, `steps` presses from
// where the focus is.
QStringList tabWalk(int steps)
{
    // Waits up to 2000 ms for the focus to move and ignores a timeout, so focus that does not move
    // shows up as a repeated name in the result. No focus gives an empty name.
    QStringList reached;
    for (int step = 0; step < steps; ++step) {
        QWidget *previous = QApplication::focusWidget();
        OtherXClient::type(QStringLiteral("tab"));
        waitUntil([&] { return QApplication::focusWidget() != previous; }, 2000);
        const QWidget *focus = QApplication::focusWidget();
        reached.append(focus ? focus->accessibleName() : QString());
    }
    return reached;
}

TEST_F(AppWindowsDesktopTest, TheKeyboardWalksBothWindowsInLayoutOrder)
{
    // A withdrawn accessibility permission and a failed download are the states under which the
    // walk expects the "Разрешить" and "Повторить загрузку" controls.
    preferences.setAccessibilityGranted(false);
    status.setPhase(LocalModelStatus::Phase::failed(QStringLiteral("Нет подключения к интернету.")));
    VelmoraAuxiliaryWindow &settings = home();
    windows->showHome();
    ASSERT_TRUE(activeAndStill(settings));
    // The walk starts from the first combo box in the window.
    settings.findChild<QComboBox *>()->setFocus();
    EXPECT_EQ(tabWalk(7), (QStringList{"Писать на", "Горячие клавиши", "Разрешить", "Мой словарь", "Повторить загрузку",
                                       "Запускать при входе в систему", "Читать на"}));

    VelmoraAuxiliaryWindow &window = dictionary();
    windows->showDictionary();
    ASSERT_TRUE(activeAndStill(window));
    EXPECT_EQ(tabWalk(7), (QStringList{"Сохранённые слова и фразы", "take off", "Скопировать перевод",
                                       "Удалить из словаря", "Пояснить смысл", "Назад", "Закрыть"}));

    // Arrow keys move through the list, Delete removes the selected entry.
    auto *list = window.findChild<QListView *>();
    list->setFocus();
    OtherXClient::type(QStringLiteral("down"));
    // Down moves the current row from 0 to 1.
    ASSERT_TRUE(waitUntil([&] { return list->currentIndex().row() == 1; }));
    OtherXClient::type(QStringLiteral("delete"));
    // One of the five sample entries is gone from the store.
    ASSERT_TRUE(waitUntil([&] { return store.entries().size() == 4; }));
    EXPECT_EQ(list->currentIndex().data().toString(), QStringLiteral("take off"));
}

// Ctrl+D, Ctrl+comma and Ctrl+Q must reach the dictionary, settings and quit commands from either
// window.
TEST_F(AppWindowsDesktopTest, BothWindowsTakeTheMenuShortcuts)
{
    for (VelmoraAuxiliaryWindow *window : {&home(), &dictionary()}) {
        // home() returns the existing window here, so the comparison tells which of the two
        // windows this round is showing.
        window == &home() ? windows->showHome() : windows->showDictionary();
        ASSERT_TRUE(activeAndStill(*window));
        // Cleared each round, so the second window has to produce its own three commands.
        commands.clear();
        for (const char *keys : {"ctrl+d", "ctrl+comma", "ctrl+q"})
            OtherXClient::type(QString::fromLatin1(keys));
        // Allows up to 5000 ms for all three typed shortcuts to arrive.
        EXPECT_TRUE(waitUntil([&] { return commands.size() == 3; }, 5000));
        EXPECT_EQ(commands, (QStringList{"dictionary", "settings", "quit"})) << window->windowTitle().toStdString();
    }
}

TEST_F(AppWindowsDesktopTest, TheHomeWindowHasItsContentsSizeAndTheDictionaryAMinimum)
{
    VelmoraAuxiliaryWindow &homeWindow = home();
    windows->showHome();
    ASSERT_TRUE(activeAndStill(homeWindow));
    EXPECT_EQ(homeWindow.width(), SettingsView::width);
    // Equal minimum and maximum sizes fix the size.
    EXPECT_EQ(homeWindow.minimumSize(), homeWindow.maximumSize()) << "not resizable";
    EXPECT_EQ(homeWindow.windowTitle(), QStringLiteral("Velmora"));

    VelmoraAuxiliaryWindow &dictionaryWindow = dictionary();
    windows->showDictionary();
    ASSERT_TRUE(activeAndStill(dictionaryWindow));
    EXPECT_EQ(dictionaryWindow.size(), AppWindows::dictionarySize);
    EXPECT_EQ(dictionaryWindow.windowTitle(), QStringLiteral("Velmora — словарь"));
    // Asks for less than the minimum size; the window must settle at dictionaryMinimumSize
    // instead.
    dictionaryWindow.resize(500, 300);
    // Only gives the resize up to 1000 ms to take effect; the size is checked on the next line
    // either way.
    waitUntil([&] { return dictionaryWindow.width() < 600; }, 1000);
    EXPECT_EQ(dictionaryWindow.size(), AppWindows::dictionaryMinimumSize);
    // Sizes above the minimum are taken as asked.
    dictionaryWindow.resize(900, 640);
    EXPECT_TRUE(waitUntil([&] { return dictionaryWindow.size() == QSize(900, 640); }));
}

// Every focusable control must have a name, and each name listed for a window must appear in its
// tree. Other names may appear as well.
TEST_F(AppWindowsDesktopTest, ScreenReadersGetANameForEveryControl)
{
    preferences.setAccessibilityGranted(false);
    status.setPhase(LocalModelStatus::Phase::failed(QStringLiteral("Нет подключения к интернету.")));
    const struct {
        const char *window;
        std::function<void()> show;
        QStringList names;
    } cases[] = {
        {"home",
         [this] {
             home();
             windows->showHome();
         },
         {"Персонаж Velmora", "Читать на", "Писать на", "Горячие клавиши", "Разрешить", "Мой словарь",
          "Повторить загрузку", "Запускать при входе в систему"}},
        {"dictionary",
         [this] {
             dictionary();
             windows->showDictionary();
         },
         {"Назад", "Закрыть", "Поиск по словарю", "Сохранённые слова и фразы", "take off", "Скопировать перевод",
          "Удалить из словаря", "Пояснить смысл"}},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.window);
        test.show();
        // Empty optional when the reader did not finish; otherwise the showing nodes of this
        // application's own windows.
        const std::optional<std::vector<AccessibleTree::Node>> tree = AccessibleTree::ownShowing();
        ASSERT_TRUE(tree) << "the accessible tree reader did not finish";
        ASSERT_FALSE(tree->empty()) << "nothing on the accessibility bus";
        QStringList names;
        for (const AccessibleTree::Node &object : *tree) {
            names.append(object.name);
            if (object.focusable) {
                EXPECT_FALSE(object.name.isEmpty()) << object.role.toStdString();
            }
        }
        for (const QString &name : test.names)
            EXPECT_TRUE(names.contains(name)) << name.toStdString();
    }
}
