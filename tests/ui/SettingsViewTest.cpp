/*
 * Drives SettingsView against a Preferences backed by an INI file in a temporary folder, a
 * LocalModelStatus and counting callbacks, under a Russian locale. Each test builds the view,
 * shows it and reads back what a user would see through visibleTexts and controlNamed. It also
 * checks which callbacks fired and what reached the preferences and the autostart entry on disk.
 * The autostart entry and the settings folder are blocked with plain files to force write
 * failures. The isolated config home is cleared before and after each test, so login state never
 * leaks between them.
 */
#include "ui/SettingsView.h"

#include "model/LocalModelStatus.h"
#include "platform/LoginService.h"
#include "state/Preferences.h"
#include "tests/IsolatedHome.h"
#include "tests/QtPrinters.h"
#include "tests/ui/VisibleTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Registered with googletest at static initialisation, so the environment is set up before any
// test here runs; googletest owns the object.
const auto *const isolatedHome = testing::AddGlobalTestEnvironment(new IsolatedHome);

using Phase = LocalModelStatus::Phase;

// Counts how often each SettingsView callback was invoked, so a test can tell which button reached
// which callback.
struct Fired {
    int prepare = 0;
    int permission = 0;
    int shortcuts = 0;
    int vocabulary = 0;
};

class SettingsViewTest : public testing::Test {
protected:
    // Members initialise in declaration order, so folder exists before defaults takes a path
    // inside it, and defaults exists before preferences is built on it.
    SettingsViewTest()
        : defaults(folder.filePath(QStringLiteral("defaults.conf")), QSettings::IniFormat),
          preferences(defaults, false)
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        // Starts each test with no autostart entry, so the login checkbox begins unchecked.
        QDir(IsolatedHome::configHome()).removeRecursively();
    }

    ~SettingsViewTest() override { QDir(IsolatedHome::configHome()).removeRecursively(); }

    std::unique_ptr<SettingsView> makeView()
    {
        // The lambdas bind by position to the Callbacks fields (prepare, permission, shortcuts,
        // vocabulary); reordering them would credit clicks to the wrong counter.
        return std::make_unique<SettingsView>(preferences, status,
                                              SettingsView::Callbacks{
                                                  [this] { ++fired.prepare; },
                                                  [this] { ++fired.permission; },
                                                  [this] { ++fired.shortcuts; },
                                                  [this] { ++fired.vocabulary; },
                                              });
    }

    QTemporaryDir folder;
    QSettings defaults;
    Preferences preferences;
    LocalModelStatus status;
    Fired fired;
};

void writeAutostartEntry()
{
    // Creates the entry's parent folder first, since QFile does not create missing folders. The
    // ASSERT returns only from this helper, and the calling test goes on.
    QDir().mkpath(QFileInfo(LoginService::entryPath()).absolutePath());
    QFile file(LoginService::entryPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(LoginService::desktopEntry(QStringLiteral("/usr/bin/velmora")).toUtf8());
}

struct PhaseCase {
    const char *name;
    Phase phase;
    QStringList shown;
};

// Texts of one model phase that no other phase shows.
const QStringList phaseTexts = {
    QStringLiteral("Готовлю Velmora к работе…"),
    QStringLiteral("Загружаю переводчик…"),
    QStringLiteral("Повторить загрузку"),
    QStringLiteral("Готов к переводу без интернета"),
};

} // namespace

// Crosses every shortcut style with accessibility on and off, warnings on and off, five model
// phases and login on and off, building a fresh view for each combination. Each setting must show
// exactly its own texts and hide the texts of the other states.
TEST_F(SettingsViewTest, ShowsTheRowsAndTextsOfEveryState)
{
    const QString offline = QStringLiteral("Нет подключения к интернету. Подключись и нажми «Повторить загрузку».");
    const PhaseCase phases[] = {
        {"waiting", Phase::waiting(), {QStringLiteral("Готовлю Velmora к работе…")}},
        {"loading", Phase::loading(), {QStringLiteral("Готовлю Velmora к работе…")}},
        {"downloading half",
         Phase::downloading(0.5),
         {QStringLiteral("Загружаю переводчик…"), QStringLiteral("50\u00a0%"), QStringLiteral("1,14 ГБ из 2,28 ГБ"),
          QStringLiteral("2,28 ГБ — только один раз. Дальше перевод работает без интернета.")}},
        {"failed", Phase::failed(offline), {offline, QStringLiteral("Повторить загрузку")}},
        {"ready", Phase::ready(), {QStringLiteral("Готов к переводу без интернета")}},
    };
    const QString shortcutWarning = QStringLiteral("Alt+T занят другим приложением. Используются Ctrl+Alt+T и Ctrl+Alt+Shift+T.");
    const QString proofreadingWarning = QStringLiteral("Сочетание для проверки английского занято. Проверка доступна через меню Velmora.");

    for (ShortcutStyle style : ShortcutStyle::allCases()) {
        for (bool trusted : {false, true}) {
            for (bool warnings : {false, true}) {
                for (const PhaseCase &phase : phases) {
                    for (bool loginEnabled : {false, true}) {
                        SCOPED_TRACE(testing::Message()
                                     << style.rawValue().toStdString() << (trusted ? " trusted" : " untrusted")
                                     << (warnings ? " with warnings " : " ") << phase.name
                                     << (loginEnabled ? " login on" : " login off"));
                        // Clears the previous combination's entry, so the entry exists only when
                        // loginEnabled asks for it.
                        QDir(IsolatedHome::configHome()).removeRecursively();
                        if (loginEnabled)
                            writeAutostartEntry();
                        preferences.setShortcutStyle(style);
                        preferences.setAccessibilityGranted(trusted);
                        preferences.setShortcutWarning(warnings ? std::optional(shortcutWarning) : std::nullopt);
                        preferences.setProofreadingShortcutWarning(warnings ? std::optional(proofreadingWarning)
                                                                            : std::nullopt);
                        status.setPhase(phase.phase);
                        // The preferences and the status are set before the view is made, so this
                        // checks what the view reads when it is built.
                        const auto view = makeView();
                        view->show();
                        const QStringList texts = visibleTexts(view.get());

                        for (const QString &label : {style.readLabel(), style.writeLabel(), style.proofreadingLabel()})
                            EXPECT_TRUE(texts.contains(label)) << label.toStdString();
                        EXPECT_TRUE(texts.contains(style.label()));
                        EXPECT_EQ(texts.contains(QStringLiteral("Доступ к выделению включён")), trusted);
                        EXPECT_EQ(texts.contains(QStringLiteral("Разреши доступ к выделенному тексту")), !trusted);
                        EXPECT_EQ(texts.contains(QStringLiteral("Разрешить")), !trusted);
                        EXPECT_EQ(texts.contains(QStringLiteral("Один раз включи специальные возможности в настройках "
                                                                "системы. После этого можно переводить текст прямо в "
                                                                "других приложениях.")),
                                  !trusted);
                        EXPECT_EQ(texts.contains(shortcutWarning), warnings);
                        EXPECT_EQ(texts.contains(proofreadingWarning), warnings);
                        for (const QString &text : phase.shown)
                            EXPECT_TRUE(texts.contains(text)) << text.toStdString();
                        // For each text that belongs to one phase, the text must show exactly when
                        // the current phase lists it. The waiting and loading cases share a text,
                        // and no other case may show it.
                        for (const QString &text : phaseTexts)
                            EXPECT_EQ(texts.contains(text), phase.shown.contains(text)) << text.toStdString();
                        // Takes the first QCheckBox, which here is the launch-at-login box. Both
                        // the box and the preference must follow the entry on disk.
                        EXPECT_EQ(view->findChild<QCheckBox *>()->isChecked(), loginEnabled);
                        EXPECT_EQ(preferences.launchAtLogin(), loginEnabled);
                    }
                }
            }
        }
    }
}

// When the session offers no global shortcuts, no style labels or style picker appear, only the
// warning line. Turning the flag back on updates the same view without rebuilding it.
TEST_F(SettingsViewTest, ASessionWithoutShortcutsShowsNoCombinationAndNoStyleToChoose)
{
    const QString line = QStringLiteral("Этот сеанс не даёт приложениям общих сочетаний клавиш: назначь в настройках "
                                        "клавиатуры команды velmora --trigger read, replace и proofread.");
    const QString styleTitle = QStringLiteral("Горячие клавиши");
    preferences.setShortcutWarning(line);
    preferences.setSessionOffersShortcuts(false);
    const auto view = makeView();
    view->show();
    QStringList texts = visibleTexts(view.get());
    for (ShortcutStyle style : ShortcutStyle::allCases()) {
        for (const QString &label : {style.readLabel(), style.writeLabel(), style.proofreadingLabel(), style.label()})
            EXPECT_FALSE(texts.contains(label)) << label.toStdString();
    }
    EXPECT_FALSE(texts.contains(styleTitle));
    EXPECT_TRUE(texts.contains(line));
    EXPECT_TRUE(texts.contains(QStringLiteral("Понять выделенное")));

    preferences.setSessionOffersShortcuts(true);
    texts = visibleTexts(view.get());
    EXPECT_TRUE(texts.contains(preferences.shortcutStyle().readLabel()));
    EXPECT_TRUE(texts.contains(styleTitle));
}

// Phase changes after show reach the model block. A later phase replaces the earlier phase's texts
// rather than adding to them.
TEST_F(SettingsViewTest, ModelBlockFollowsTheStatusWhileShown)
{
    const auto view = makeView();
    view->show();
    status.setPhase(Phase::downloading(0.25));
    EXPECT_TRUE(visibleTexts(view.get()).contains(QStringLiteral("25\u00a0%")));
    status.setPhase(Phase::ready());
    const QStringList texts = visibleTexts(view.get());
    EXPECT_FALSE(texts.contains(QStringLiteral("Загружаю переводчик…")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Готов к переводу без интернета")));
}

// Index 0 is the current option style, so choosing it changes nothing. Index 1 switches to
// controlOption and fires the shortcuts callback once. Choosing index 1 again must not fire it a
// second time.
TEST_F(SettingsViewTest, ChoosingAnotherShortcutStyleReRegistersOnce)
{
    preferences.setShortcutStyle(ShortcutStyle::option);
    const auto view = makeView();
    view->show();
    auto *styles = controlNamed<QComboBox>(view.get(), QStringLiteral("Горячие клавиши"));
    ASSERT_NE(styles, nullptr);

    emit styles->activated(0);
    EXPECT_EQ(fired.shortcuts, 0);
    EXPECT_EQ(preferences.shortcutStyle(), ShortcutStyle::option);

    emit styles->activated(1);
    EXPECT_EQ(fired.shortcuts, 1);
    EXPECT_EQ(preferences.shortcutStyle(), ShortcutStyle::controlOption);
    EXPECT_TRUE(visibleTexts(view.get()).contains(QStringLiteral("Ctrl+Alt+Shift+T")));

    emit styles->activated(1);
    EXPECT_EQ(fired.shortcuts, 1);
}

// A style written straight to the preferences moves the picker but does not call the shortcuts
// callback, unlike a choice made in the picker.
TEST_F(SettingsViewTest, AStyleSetByTheControllerShowsWithoutReRegistering)
{
    const auto view = makeView();
    view->show();
    preferences.setShortcutStyle(ShortcutStyle::controlOption);
    EXPECT_EQ(fired.shortcuts, 0);
    EXPECT_EQ(controlNamed<QComboBox>(view.get(), QStringLiteral("Горячие клавиши"))->currentText(),
              ShortcutStyle(ShortcutStyle::controlOption).label());
}

TEST_F(SettingsViewTest, LanguagePickersWriteThePreferences)
{
    const auto view = makeView();
    view->show();
    // Indices 2 and 11 are the positions of German and Ukrainian in the pickers' order.
    emit controlNamed<QComboBox>(view.get(), QStringLiteral("Читать на"))->activated(2);
    emit controlNamed<QComboBox>(view.get(), QStringLiteral("Писать на"))->activated(11);
    EXPECT_EQ(preferences.readingLanguage(), AppLanguage::german);
    EXPECT_EQ(preferences.writingLanguage(), AppLanguage::ukrainian);
    // The choice is written through to the backing QSettings as the language code.
    EXPECT_EQ(defaults.value(QStringLiteral("readingLanguage")).toString(), QStringLiteral("de"));
}

TEST_F(SettingsViewTest, ButtonsFireTheirCallbacks)
{
    // The failed phase is needed for the retry button to be shown at all.
    status.setPhase(Phase::failed(QStringLiteral("Сервер загрузки не ответил нужным файлом. Попробуй ещё раз немного позже.")));
    const auto view = makeView();
    view->show();
    controlNamed(view.get(), QStringLiteral("Повторить загрузку"))->click();
    controlNamed(view.get(), QStringLiteral("Разрешить"))->click();
    controlNamed(view.get(), QStringLiteral("Мой словарь"))->click();
    EXPECT_EQ(fired.prepare, 1);
    EXPECT_EQ(fired.permission, 1);
    EXPECT_EQ(fired.vocabulary, 1);
    // Clicking the other buttons does not fire the shortcuts callback.
    EXPECT_EQ(fired.shortcuts, 0);
}

TEST_F(SettingsViewTest, AFailedLoginChangeShowsTheMessageUntilTheNextSuccess)
{
    const auto view = makeView();
    view->show();
    auto *launch = view->findChild<QCheckBox *>();
    // A file where the autostart folder should be: the entry cannot be written.
    QDir().mkpath(IsolatedHome::configHome());
    // Creates a file at the folder path, so creating the folder and writing the entry both fail.
    QFile blocker(QFileInfo(LoginService::entryPath()).absolutePath());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    launch->click();
    // The box stays checked after the failed write, and the view reports the failure in loginError
    // and as visible text.
    EXPECT_TRUE(launch->isChecked());
    EXPECT_EQ(view->loginError(), SettingsView::loginFailure);
    EXPECT_TRUE(visibleTexts(view.get()).contains(SettingsView::loginFailure));

    ASSERT_TRUE(blocker.remove());
    // The box is still checked, so the first click turns login off and the second writes the entry
    // again. That successful write clears the message.
    launch->click();
    launch->click();
    EXPECT_TRUE(launch->isChecked());
    EXPECT_TRUE(LoginService::isEnabled());
    EXPECT_EQ(view->loginError(), std::nullopt);
    EXPECT_FALSE(visibleTexts(view.get()).contains(SettingsView::loginFailure));
}

TEST_F(SettingsViewTest, SettingsThatCannotBeSavedAreNamedOnce)
{
    // A file where the settings' folder should be: nothing can be written.
    QFile blocker(folder.filePath(QStringLiteral("config")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The path lies under the "config" file, so this QSettings cannot create its folder.
    QSettings unwritable(folder.filePath(QStringLiteral("config/velmora.conf")), QSettings::IniFormat);
    // The value is held in memory before Preferences reads the settings.
    unwritable.setValue(QStringLiteral("shortcutBindingsVersion"), Preferences::shortcutBindingsVersion);
    Preferences blocked(unwritable, false);
    SettingsView view(blocked, status, {});
    view.show();
    const QString warning = SettingsView::unsavedSettings.arg(unwritable.fileName());
    // Nothing has been written yet, so no warning shows.
    EXPECT_FALSE(visibleTexts(&view).contains(warning));

    blocked.setReadingLanguage(AppLanguage::german);
    blocked.setWritingLanguage(AppLanguage::french);
    // Two failed writes still name the file only once.
    EXPECT_EQ(visibleTexts(&view).count(warning), 1);
}

TEST_F(SettingsViewTest, ShowingAgainReadsTheLoginItemChangedOutside)
{
    const auto view = makeView();
    view->show();
    auto *launch = view->findChild<QCheckBox *>();
    // Turns login on, so the entry file exists before the view is hidden.
    launch->click();
    ASSERT_TRUE(LoginService::isEnabled());
    view->hide();

    ASSERT_TRUE(QFile::remove(LoginService::entryPath()));
    // Showing again reads the entry from disk: the box and the preference follow it, and the
    // removal is not treated as an error.
    view->show();
    EXPECT_FALSE(launch->isChecked());
    EXPECT_FALSE(preferences.launchAtLogin());
    EXPECT_EQ(view->loginError(), std::nullopt);
}

TEST_F(SettingsViewTest, EveryControlHasAnAccessibleName)
{
    // A failed phase brings in the retry button, so it is checked as well.
    status.setPhase(Phase::failed(QStringLiteral("Ошибка")));
    const auto view = makeView();
    view->show();
    EXPECT_EQ(unnamedControls(view.get()), QStringList());
}
