/*
 * Drives VocabularyView over a VocabularyStore whose file lies in a temporary folder, seeded with
 * DictionarySamples entries, under a Russian locale. open() saves the entries, builds the view
 * with callbacks that record explained sources and count back and close requests, and then waits
 * for the window to become active. Tests read the list model, the selected ID and the visible
 * texts. Some replace the store's file with a folder or invalid JSON to drive the save and load
 * error paths, and wait on asynchronous removals and restores through QTest::qWaitFor.
 */
#include "ui/VocabularyView.h"

#include "tests/AwaitBlocking.h"
#include "tests/IsolatedHome.h"
#include "tests/QtPrinters.h"
#include "tests/ui/DictionarySamples.h"
#include "tests/ui/VisibleTexts.h"
#include "ui/VocabularyCard.h"
#include "vocabulary/VocabularyStore.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QTimer>
#include <QContextMenuEvent>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Registered before any test runs; googletest takes ownership.
const auto *const isolatedHome = testing::AddGlobalTestEnvironment(new IsolatedHome);

const QString removedNotice = QStringLiteral("Удалено из словаря");

class VocabularyViewTest : public testing::Test {
protected:
    VocabularyViewTest() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    // The samples saved into the store, then the view opened on it.
    void open(const QList<VocabularyEntry> &entries = DictionarySamples::entries())
    {
        // Saves from the last sample to the first, with each save awaited before the next begins.
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
            awaitBlocking(store.save(*entry));
        view = std::make_unique<VocabularyView>(store, VocabularyView::Callbacks{
                                                           [this](const VocabularyEntry &entry) { opened.append(entry.source); },
                                                           [this] { ++back; },
                                                           [this] { ++closed; },
                                                       });
        view->resize(760, 500);
        view->show();
        view->activateWindow();
        // A failing ASSERT here returns only from open(), and the calling test continues.
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }

    QLineEdit *search() const { return view->findChild<QLineEdit *>(); }
    QListView *list() const { return view->findChild<QListView *>(); }
    // The model's row count, which a search narrows.
    int rows() const { return list()->model()->rowCount(); }
    int currentRow() const { return list()->currentIndex().row(); }
    // The row's rectangle in the viewport. Its height shows whether the row's text wrapped.
    QRect rowRect(int row) const { return list()->visualRect(list()->model()->index(row, 0)); }
    QStringList texts() const { return visibleTexts(view.get()); }

    // The display text of column 0 for each row, in list order.
    QStringList listed() const
    {
        QStringList sources;
        for (int row = 0; row < rows(); ++row)
            sources.append(list()->model()->index(row, 0).data().toString());
        return sources;
    }

    // Returns an empty string when nothing is selected or the ID matches no entry. It is compared
    // with found.value(0), which is also empty for an empty list.
    QString selectedSource() const
    {
        for (const VocabularyEntry &entry : store.entries()) {
            if (view->selectedID() == entry.id)
                return entry.source;
        }
        return {};
    }

    const VocabularyEntry &stored(const QString &source) const
    {
        for (const VocabularyEntry &entry : store.entries()) {
            if (entry.source == source)
                return entry;
        }
        // Throws so that a wrong source fails the test instead of returning a reference to
        // nothing.
        throw std::runtime_error("no such entry");
    }

    // A folder where the file should be: writing the file fails.
    void blockTheFile() const
    {
        // The file must already exist, so this runs only after open() has saved into it.
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(QDir().mkdir(file));
    }

    // Declared before file and store, which both depend on the folder's path in initialisation
    // order.
    QTemporaryDir folder;
    // The file sits in a subfolder, so the store has to create the Dictionary folder itself.
    QString file = folder.filePath(QStringLiteral("Dictionary/words.json"));
    VocabularyStore store{file};
    std::unique_ptr<VocabularyView> view;
    QStringList opened;
    int back = 0;
    int closed = 0;
};

} // namespace

TEST_F(VocabularyViewTest, AnEmptyDictionaryIntroducesItself)
{
    // open({}) saves nothing, so the view starts on an empty store.
    open({});
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(view->selectedID(), std::nullopt);
    const QStringList shown = texts();
    EXPECT_TRUE(shown.contains(QStringLiteral("Твои слова и фразы")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Сохрани полезное выражение закладкой в окне перевода. Оно останется "
                                              "здесь вместе с контекстом.")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Словарь хранится только на этом компьютере.")));
    EXPECT_FALSE(shown.contains(removedNotice));
}

TEST_F(VocabularyViewTest, SearchFindsSourceTranslationContextAndMeaningOnly)
{
    open();
    const QStringList all = {"take off", "café society", "hedgehog", "serendipity", "give up"};
    const struct {
        const char *query;
        QStringList found;
    } cases[] = {
        {"", all},
        {"   ", all},
        {"TAKE Off", {"take off"}},
        {"ежик", {"hedgehog"}},          // е finds ё
        {"ёжик", {"hedgehog"}},
        {"cafe", {"café society"}},      // without the accent
        {"СВЕТСКОЕ", {"café society"}},  // translation, other letter case
        {"находка", {"serendipity"}},    // only in the meaning
        {"novel", {"take off"}},         // only in the context
        {"spring", {}},                  // only in an example sentence
        {"quokka", {}},
    };
    // Each query replaces the previous one. The first match must become the selection, and the
    // empty-result texts show exactly when nothing matches.
    for (const auto &test : cases) {
        SCOPED_TRACE(test.query);
        search()->setText(QString::fromUtf8(test.query));
        EXPECT_EQ(listed(), test.found);
        EXPECT_EQ(selectedSource(), test.found.value(0));
        EXPECT_EQ(texts().contains(QStringLiteral("Ничего не найдено")), test.found.isEmpty());
        if (test.found.isEmpty()) {
            EXPECT_TRUE(texts().contains(QStringLiteral("Попробуй другое слово или перевод.")));
        }
    }
}

TEST_F(VocabularyViewTest, TheSelectionStaysWhileVisibleAndOtherwiseMovesToTheFirstMatch)
{
    open();
    EXPECT_EQ(selectedSource(), QStringLiteral("take off"));
    EXPECT_EQ(currentRow(), 0);

    QTest::keyClick(list(), Qt::Key_Down);
    QTest::keyClick(list(), Qt::Key_Down);
    // Two Down presses from row 0 reach row 2, which is "hedgehog".
    EXPECT_EQ(selectedSource(), QStringLiteral("hedgehog"));
    EXPECT_TRUE(texts().contains(QStringLiteral("ёжик")));

    search()->setText(QStringLiteral("e"));
    // "e" still matches "hedgehog", so the selection stays. "give" hides it, so the selection
    // moves to the first match at row 0.
    EXPECT_EQ(selectedSource(), QStringLiteral("hedgehog")) << "still visible";
    search()->setText(QStringLiteral("give"));
    EXPECT_EQ(selectedSource(), QStringLiteral("give up"));
    EXPECT_EQ(currentRow(), 0);
}

TEST_F(VocabularyViewTest, TheCardShowsOnlyTheSectionsAnEntryHas)
{
    open();
    QStringList shown = texts();
    for (const char *text : {"СОХРАНЕНО", "взлететь; стремительно пойти в гору", "ИЗ ФРАЗЫ", "СМЫСЛ", "ПРИМЕРЫ",
                             "Sales took off in the spring.", "Весной продажи резко пошли вверх.", "Пояснить смысл",
                             "14 декабря 2026\u202fг."})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(text))) << text;

    // "hedgehog" has no phrase, meaning or examples, so those headings hide, but the explain
    // button and the saved date remain.
    search()->setText(QStringLiteral("hedgehog"));
    shown = texts();
    for (const char *text : {"ИЗ ФРАЗЫ", "СМЫСЛ", "ПРИМЕРЫ"})
        EXPECT_FALSE(shown.contains(QString::fromUtf8(text))) << text;
    EXPECT_TRUE(shown.contains(QStringLiteral("Пояснить смысл")));
    EXPECT_TRUE(shown.contains(QStringLiteral("28 ноября 2026\u202fг.")));
}

// A compound or an address longer than a pane breaks where the pane ends
// instead of running past it, in the list and on the card.
TEST_F(VocabularyViewTest, WordsLongerThanAPaneBreakInsteadOfBeingCutOff)
{
    const char *word = "Rechtsschutzversicherungsgesellschaften";
    open({DictionarySamples::entry(word, word, "2026-12-15T10:00:00Z"),
          DictionarySamples::entry("hedgehog", "ёжик", "2026-11-28T12:00:00Z")});
    // The smallest allowed size forces the long word past the width of both panes. processEvents
    // lets the layout settle before measuring.
    view->resize(view->minimumSize());
    QApplication::processEvents();

    auto *card = view->findChild<VocabularyCard *>();
    ASSERT_TRUE(card);
    // The card's content is no wider than its viewport, so it does not spill past the pane.
    EXPECT_LE(card->widget()->width(), card->viewport()->width());

    const int longRow = rowRect(0).height();
    const int shortRow = rowRect(1).height();
    EXPECT_GT(longRow, shortRow) << "the long word should take a second line";
}

// DejaVu, the font of desktops that set none, is wider than most.
TEST_F(VocabularyViewTest, TheSearchFieldShowsItsWholePlaceholderInAWideFont)
{
    const QFont interfaceFont = QApplication::font();
    // The view is built in the wide font. The old font is restored afterwards, so later tests
    // measure in their usual font.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    open();
    QApplication::setFont(interfaceFont);
    QApplication::processEvents();

    const QLineEdit *field = search();
    const QMargins margins = field->textMargins();
    // The space for text is the field's width less its text margins and a further 4 pixels.
    const int room = field->width() - margins.left() - margins.right() - 4;
    EXPECT_GE(room, field->fontMetrics().horizontalAdvance(field->placeholderText()))
        << field->font().family().toStdString();
}

TEST_F(VocabularyViewTest, RemovalsAreUndoneMostRecentFirst)
{
    open();
    // Removing the first row moves the selection to the next row and shows the undo bar.
    awaitBlocking(view->remove(stored(QStringLiteral("take off"))));
    EXPECT_EQ(listed(), (QStringList{"café society", "hedgehog", "serendipity", "give up"}));
    EXPECT_EQ(selectedSource(), QStringLiteral("café society"));
    EXPECT_TRUE(texts().contains(removedNotice));
    EXPECT_TRUE(texts().contains(QStringLiteral("Вернуть")));

    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_Down);
    // Down moves to "hedgehog", and Delete removes it without waiting, so the test polls until
    // three rows remain.
    QTest::keyClick(list(), Qt::Key_Delete);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == 3; }));
    EXPECT_EQ(listed(), (QStringList{"café society", "serendipity", "give up"}));
    EXPECT_EQ(selectedSource(), QStringLiteral("café society"));

    // Each undo restores the most recent removal first and selects it. The notice stays while one
    // removal is still undoable.
    controlNamed(view.get(), QStringLiteral("Вернуть"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == 4; }));
    EXPECT_EQ(selectedSource(), QStringLiteral("hedgehog"));
    EXPECT_TRUE(texts().contains(removedNotice)) << "one removal is left to undo";
    controlNamed(view.get(), QStringLiteral("Вернуть"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == 5; }));
    EXPECT_EQ(selectedSource(), QStringLiteral("take off"));
    EXPECT_EQ(listed(), (QStringList{"take off", "café society", "hedgehog", "serendipity", "give up"}));
    EXPECT_FALSE(texts().contains(removedNotice));
    // A fresh store reads the file, which confirms that the restores were saved to disk.
    EXPECT_EQ(VocabularyStore(file).entries().size(), 5) << "the file has them back";
}

TEST_F(VocabularyViewTest, AFailedRemovalShowsTheStoresMessageAndKeepsTheUndoStack)
{
    open();
    awaitBlocking(view->remove(stored(QStringLiteral("take off"))));
    // The first removal was saved; after this, every save fails.
    blockTheFile();
    const QString cannotSave = VocabularyStore::StoreError(VocabularyStore::StoreError::Kind::cannotSave).description();

    awaitBlocking(view->remove(stored(QStringLiteral("hedgehog"))));
    EXPECT_EQ(view->error(), cannotSave);
    // The failed removal leaves the list and the one-entry undo stack as they were. Its message
    // replaces the removed notice, but the undo button stays.
    EXPECT_EQ(listed(), (QStringList{"café society", "hedgehog", "serendipity", "give up"}));
    EXPECT_EQ(view->recentlyRemoved().size(), 1);
    QStringList shown = texts();
    EXPECT_TRUE(shown.contains(cannotSave));
    EXPECT_FALSE(shown.contains(removedNotice));
    EXPECT_TRUE(shown.contains(QStringLiteral("Вернуть")));

    controlNamed(view.get(), QStringLiteral("Закрыть сообщение"))->click();
    EXPECT_EQ(view->error(), std::nullopt);
    EXPECT_TRUE(texts().contains(removedNotice)) << "the bar stays while a removal can be undone";

    // An undo that cannot be saved keeps its entry on the stack and sets the error again.
    awaitBlocking(view->undoRemoval());
    EXPECT_EQ(view->error(), cannotSave) << "the restore cannot be written either";
    EXPECT_EQ(view->recentlyRemoved().size(), 1);

    // Removing the blocking folder lets the next undo save, which empties the stack and hides the
    // bar.
    ASSERT_TRUE(QDir(file).removeRecursively());
    awaitBlocking(view->undoRemoval());
    EXPECT_EQ(view->error(), std::nullopt);
    EXPECT_TRUE(view->recentlyRemoved().isEmpty());
    EXPECT_FALSE(texts().contains(removedNotice));
}

TEST_F(VocabularyViewTest, ALoadErrorShowsABannerUntilAReloadSucceeds)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile broken(file);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The store must report this content as unreadable, as the expectation below checks.
    broken.write(R"({"version": 2, "entries": []})");
    broken.close();
    store.reload();
    open({});
    const QString unreadable = VocabularyStore::StoreError(VocabularyStore::StoreError::Kind::unreadable).description();
    EXPECT_TRUE(texts().contains(unreadable));

    controlNamed(view.get(), QStringLiteral("Попробовать снова"))->click();
    EXPECT_TRUE(texts().contains(unreadable)) << "the file is still broken";

    // With no file left, the retry succeeds, and both the banner and its button go away.
    ASSERT_TRUE(QFile::remove(file));
    controlNamed(view.get(), QStringLiteral("Попробовать снова"))->click();
    EXPECT_FALSE(texts().contains(unreadable));
    EXPECT_EQ(controlNamed(view.get(), QStringLiteral("Попробовать снова")), nullptr);
}

TEST_F(VocabularyViewTest, ControlsFireTheirCallbacks)
{
    open();
    controlNamed(view.get(), QStringLiteral("Пояснить смысл"))->click();
    EXPECT_EQ(opened, QStringList{"take off"});
    // The back and close buttons are found by object name, not by visible text.
    view->findChild<QAbstractButton *>(QStringLiteral("dictionary-back"))->click();
    EXPECT_EQ(back, 1);
    view->findChild<QAbstractButton *>(QStringLiteral("dictionary-close"))->click();
    EXPECT_EQ(closed, 1);
    QTest::keyClick(search(), Qt::Key_Escape);
    EXPECT_EQ(closed, 2) << "Escape closes even from the search field";

    controlNamed(view.get(), QStringLiteral("Скопировать перевод"))->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("взлететь; стремительно пойти в гору"));
    controlNamed(view.get(), QStringLiteral("Удалить из словаря"))->click();
    // Deletion completes asynchronously, so the test polls until "café society" heads the list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed().first() == QStringLiteral("café society"); }));
}

TEST_F(VocabularyViewTest, ARowsContextMenuExplainsOrRemovesThatRow)
{
    open();
    const auto chooseInMenu = [&](int row, const QString &item) {
        QStringList offered;
        // Queued before the event is sent. The context menu runs its own event loop, during which
        // this timer fires. It records the non-separator items, picks the requested one and
        // presses Return. A failing ASSERT leaves only this lambda.
        QTimer::singleShot(0, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            for (QAction *action : menu->actions()) {
                if (!action->isSeparator())
                    offered.append(action->text());
                if (action->text() == item)
                    menu->setActiveAction(action);
            }
            QTest::keyClick(menu, Qt::Key_Return);
        });
        const QRect rect = rowRect(row);
        // Sent to the viewport, since the list's rows are positioned in viewport coordinates.
        QContextMenuEvent event(QContextMenuEvent::Mouse, rect.center(), list()->viewport()->mapToGlobal(rect.center()));
        QApplication::sendEvent(list()->viewport(), &event);
        return offered;
    };

    // Row 2 is "hedgehog", so the explain callback receives its source.
    EXPECT_EQ(chooseInMenu(2, QStringLiteral("Пояснить смысл")),
              (QStringList{"Пояснить смысл", "Удалить из словаря"}));
    EXPECT_EQ(opened, QStringList{"hedgehog"});
    chooseInMenu(2, QStringLiteral("Удалить из словаря"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == 4; }));
    EXPECT_EQ(listed(), (QStringList{"take off", "café society", "serendipity", "give up"}));
    EXPECT_TRUE(texts().contains(removedNotice));
}

TEST_F(VocabularyViewTest, EveryControlHasAnAccessibleName)
{
    open();
    // A removal brings up the undo bar, so its controls are checked as well.
    awaitBlocking(view->remove(stored(QStringLiteral("give up"))));
    EXPECT_EQ(unnamedControls(view.get()), QStringList());
}
