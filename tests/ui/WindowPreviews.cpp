// Renders every state of the home and dictionary windows, in a light and a
// dark palette, in the tests' font and the usual desktop fonts, into previews/
// beside this test program, for review; no text in them may be cut.
#include "model/LocalModelStatus.h"
#include "state/Preferences.h"
#include "state/ShortcutStyle.h"
#include "tests/AwaitBlocking.h"
#include "tests/IsolatedHome.h"
#include "tests/ui/CutTexts.h"
#include "tests/ui/PreviewFonts.h"
#include "tests/ui/DictionarySamples.h"
#include "ui/AppWindows.h"
#include "ui/SettingsView.h"
#include "ui/VocabularyView.h"
#include "vocabulary/VocabularyStore.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Registers an IsolatedHome environment with googletest, which owns it and sets it up before any
// test runs; the pointer is kept in a variable only so that the call happens during static
// initialization.
const auto *const isolatedHome = testing::AddGlobalTestEnvironment(new IsolatedHome);

// Builds the dark theme from four base colours. Light, Midlight, Mid and Dark are all derived from
// the button colour with QColor::lighter and darker, so the bevel shades stay in step if that one
// colour changes. The three disabled text roles share a single grey.
QPalette darkPalette()
{
    QPalette palette;
    const QColor window(0x2b, 0x2b, 0x2d), base(0x1f, 0x1f, 0x21), text(0xf2, 0xf2, 0xf2), button(0x3a, 0x3a, 0x3d);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Light, button.lighter(130));
    palette.setColor(QPalette::Midlight, button.lighter(115));
    palette.setColor(QPalette::Mid, button.darker(120));
    palette.setColor(QPalette::Dark, button.darker(160));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, QColor(0x8e, 0x8e, 0x93));
    palette.setColor(QPalette::ToolTipBase, button);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Link, QColor(0x78, 0xae, 0xed));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    return palette;
}

// Pairs the name that goes into each preview file name with the palette that is applied to the
// whole application for those shots.
struct Theme {
    const char *name;
    QPalette palette;
};

QList<Theme> themes()
{
    // The light theme is the Fusion style's own standard palette rather than the desktop's current
    // one. List order is fixed, light then dark, so every loop over themes shoots light first.
    return {{"light", QStyleFactory::create(QStringLiteral("Fusion"))->standardPalette()}, {"dark", darkPalette()}};
}

// Builds the folder path beside the test executable on every call. QDir::mkpath also succeeds when
// the folder already exists, so repeated calls are harmless.
QString previewFolder()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/previews");
    QDir().mkpath(folder);
    return folder;
}

// Shows the window, lets pending events settle, writes a PNG named from the given name plus
// scaleTag(), and then checks that cutTexts finds no clipped text. Because ASSERT_TRUE in a void
// helper returns only from save itself, a failed write skips the clipping check, but the calling
// test goes on to its next shot.
void save(QWidget &window, const QString &name)
{
    // The window has to be shown before the event passes, so that its layout is actually computed
    // before grab() paints it.
    window.show();
    // Layout requests travel up one level per pass.
    for (int pass = 0; pass < 6; ++pass)
        QCoreApplication::processEvents();
    const QString path = previewFolder() + QLatin1Char('/') + name + scaleTag() + QStringLiteral(".png");
    // The message carries the path that could not be written.
    ASSERT_TRUE(window.grab().save(path)) << path.toStdString();
    // On failure, every clipped text is listed one per line under the file's path, so the bad
    // image and its texts can be found together.
    const QStringList cut = cutTexts(&window);
    EXPECT_TRUE(cut.isEmpty()) << path.toStdString() << '\n' << cut.join(QLatin1Char('\n')).toStdString();
}

// Sets Russian as the default QLocale before each test, so anything formatted through a
// default-constructed QLocale comes out in Russian, like the hard-coded Russian texts.
class WindowPreviews : public testing::Test {
protected:
    WindowPreviews() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
};

} // namespace

// For each font it builds one home window and redraws it through every theme, shortcut style and
// state. That gives fonts × 2 themes × styles × 6 states images. After each shot the window must
// still have the fixed width and exactly the height its content asks for at that width.
TEST_F(WindowPreviews, HomeWindowInEveryModelPhase)
{
    using Phase = LocalModelStatus::Phase;
    // An empty optional, used as shorthand for "no warning" in the table below.
    const std::optional<QString> none;
    const QString shortcutTaken =
        QStringLiteral("Alt+T занят другим приложением. Используются Ctrl+Alt+T и Ctrl+Alt+Shift+T.");
    const QString proofreadingTaken =
        QStringLiteral("Сочетание для проверки английского занято. Проверка доступна через меню Velmora.");
    const QString noShortcuts = QStringLiteral(
        "Этот сеанс не даёт приложениям общих сочетаний клавиш: назначь в настройках клавиатуры "
        "команды velmora --trigger read, replace и proofread.");
    // sessionOffersShortcuts defaults to true, so only the last row turns it off. The "failed" row
    // carries both warnings at once, which makes it the densest layout. The two downloading rows
    // cover a bar at half and at zero progress.
    const struct {
        const char *name;
        Phase phase;
        bool trusted;
        std::optional<QString> shortcutWarning;
        std::optional<QString> proofreadingWarning;
        bool sessionOffersShortcuts = true;
    } states[] = {
        {"waiting", Phase::waiting(), false, none, none},
        {"downloading", Phase::downloading(0.5), false, none, none},
        {"download-start", Phase::downloading(0.0), false, none, none},
        {"failed", Phase::failed(QStringLiteral("Нет подключения к интернету. Подключись и нажми «Повторить загрузку».")),
         true, shortcutTaken, proofreadingTaken},
        {"ready", Phase::ready(), true, none, none},
        {"session-without-shortcuts", Phase::ready(), true, noShortcuts, none, false},
    };
    // `font` lives for the whole loop body, so every shot of this family is taken while it exists.
    // Everything else is rebuilt per family, so no state carries over from the previous font.
    for (const QString &family : previewFonts()) {
        const InterfaceFont font(family);
        QTemporaryDir folder;
        // The preferences are backed by an INI file inside a fresh temporary folder, so they start
        // empty for every family and never touch the user's settings.
        QSettings defaults(folder.filePath(QStringLiteral("defaults.conf")), QSettings::IniFormat);
        Preferences preferences(defaults, false);
        LocalModelStatus status;
        AppWindows windows;
        // The window is created once per font and then reused. Each later shot therefore shows the
        // window after its preferences and phase were changed while it was already on screen, not
        // freshly built.
        VelmoraAuxiliaryWindow &home = windows.createSettingsWindow(new SettingsView(preferences, status, {}));
        for (const Theme &theme : themes()) {
            // QApplication::setPalette changes the palette of every widget, including the window
            // that is already shown.
            QApplication::setPalette(theme.palette);
            for (ShortcutStyle style : ShortcutStyle::allCases()) {
                preferences.setShortcutStyle(style);
                for (const auto &state : states) {
                    // Every field is set again for every row, because the window is reused and a
                    // value left from the previous row would otherwise leak into this shot.
                    preferences.setAccessibilityGranted(state.trusted);
                    preferences.setShortcutWarning(state.shortcutWarning);
                    preferences.setProofreadingShortcutWarning(state.proofreadingWarning);
                    preferences.setSessionOffersShortcuts(state.sessionOffersShortcuts);
                    status.setPhase(state.phase);
                    // For example, the ready row in the dark theme is saved as
                    // home-ready-dark-<font tag>-<style raw value>, plus scaleTag(), with a .png
                    // ending.
                    save(home, QStringLiteral("home-%1-%2-%3-%4")
                                   .arg(QLatin1String(state.name), QLatin1String(theme.name), fontTag(family),
                                        style.rawValue()));
                    // The window must fit its content exactly: the height equals heightForWidth at
                    // the fixed SettingsView::width, whatever text the state adds.
                    EXPECT_EQ(home.height(), home.content()->heightForWidth(SettingsView::width));
                    EXPECT_EQ(home.width(), SettingsView::width);
                }
            }
        }
    }
}

// A dictionary window of its own on a store in a fresh folder.
struct DictionaryWindow {
    // Members are built in declaration order: the folder exists before `file` takes a path inside
    // it, and the store is built from that path. The entries are saved from last to first because
    // each save puts its entry at the front, so the window ends up listing them in the order
    // given.
    explicit DictionaryWindow(const QList<VocabularyEntry> &entries = {})
        : file(folder.filePath(QStringLiteral("Dictionary/words.json"))), store(file)
    {
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
            awaitBlocking(store.save(*entry));
        // The view is handed straight to createVocabularyWindow, and the window it returns is kept
        // as a pointer for the shots.
        view = new VocabularyView(store, {});
        window = &windows.createVocabularyWindow(view);
    }

    // Declaration order matters in both directions. Construction needs folder, then file, then
    // store. Destruction runs in reverse, so `windows` goes before the store it shows, and the
    // temporary folder goes last.
    QTemporaryDir folder;
    QString file;
    VocabularyStore store;
    AppWindows windows;
    VocabularyView *view;
    VelmoraAuxiliaryWindow *window;
};

// For each font and theme, one window per scenario is shot: empty, filled, no match, search, after
// a removal, after a removal that could not be written, a very long word, and a file that fails to
// load. Every shot must keep the fixed dictionary size.
TEST_F(WindowPreviews, DictionaryWindowEmptyFilledAndAfterRemoval)
{
    for (const QString &family : previewFonts())
    for (const Theme &theme : themes()) {
        const InterfaceFont font(family);
        QApplication::setPalette(theme.palette);
        // Adds the check that the window size never changes with content, which save does not do.
        const auto shot = [&](DictionaryWindow &dictionary, const char *state) {
            save(*dictionary.window, QStringLiteral("dictionary-%1-%2-%3")
                                         .arg(QLatin1String(state), QLatin1String(theme.name), fontTag(family)));
            EXPECT_EQ(dictionary.window->size(), AppWindows::dictionarySize);
        };
        DictionaryWindow empty;
        shot(empty, "empty");

        DictionaryWindow filled(DictionarySamples::entries());
        shot(filled, "filled");
        // Assumes the first QLineEdit found in the window is the search field. Setting its text
        // filters the list for the "no-match" shot.
        filled.window->findChild<QLineEdit *>()->setText(QStringLiteral("quokka"));
        shot(filled, "no-match");
        // The query is spelled with е; per the entry tests, search also matches it against words
        // written with ё.
        filled.window->findChild<QLineEdit *>()->setText(QStringLiteral("ежик"));
        shot(filled, "search");
        // The filter is cleared first, so the "removed" shot shows the whole remaining list.
        filled.window->findChild<QLineEdit *>()->clear();
        awaitBlocking(filled.view->remove(filled.store.entries().first()));
        shot(filled, "removed");

        // A folder where the file should be: the next removal cannot be saved.
        ASSERT_TRUE(QFile::remove(filled.file));
        ASSERT_TRUE(QDir().mkdir(filled.file));
        // The folder now standing where the file should be makes this removal's write fail, and
        // the next shot shows that failure.
        awaitBlocking(filled.view->remove(filled.store.entries().first()));
        shot(filled, "removal-failed");

        // A long German compound in both source and context checks that long unbroken words are
        // wrapped rather than clipped.
        VocabularyEntry longWord = DictionarySamples::entry("Rechtsschutzversicherungsgesellschaften",
                                                            "страховые компании юридической защиты",
                                                            "2026-12-15T10:00:00Z");
        longWord.context = QStringLiteral("Rechtsschutzversicherungsgesellschaften prüfen jeden Fall.");
        // Putting longWord first in the list makes it the front entry, so it appears at the top of
        // the window.
        DictionaryWindow longTexts(QList<VocabularyEntry>{longWord} + DictionarySamples::entries());
        shot(longTexts, "long-word");

        // The store is built while no file exists yet, so it starts out empty. Only the reload
        // after writing a version-2 file brings up the load-error state.
        DictionaryWindow broken;
        QDir().mkpath(QFileInfo(broken.file).absolutePath());
        QFile file(broken.file);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"version\": 2, \"entries\": []}");
        file.close();
        broken.store.reload();
        shot(broken, "load-error");
    }
}
