/*
 * Stands in for the windows and menus. Each create call stores its callbacks and sets a created
 * flag, show and hide calls flip visibility flags and journal the request, and the menu installers
 * keep their rows or sections along with the command runner. Showing home or the dictionary makes
 * the program's own process frontmost through the workspace and emits its activation signal.
 */
#pragma once

#include "app/UserInterface.h"
#include "tests/fakes/FakeJournal.h"
#include "tests/fakes/FakeWorkspace.h"

// Windows and menus as flags, recording every request in the journal
// ("popup show anchor=none centered=false loading=true", "home show", …).
// Showing a window makes Velmora's own process the frontmost application.
class FakeUserInterface final : public UserInterface {
public:
    FakeUserInterface(FakeJournal &journal, FakeWorkspace &workspace) : m_journal(&journal), m_workspace(&workspace) {}

    // Stored by the matching create call; empty until that call happens.
    PopupCallbacks popup;
    HomeCallbacks home;
    DictionaryCallbacks dictionary;
    bool popupCreated = false;
    bool popupVisible = false;
    bool homeCreated = false;
    bool homeVisible = false;
    bool dictionaryCreated = false;
    bool dictionaryVisible = false;
    int statusMenuBuilds = 0;
    std::vector<MenuRow> statusMenu;
    std::vector<MenuSection> mainMenu;
    std::function<void(Command)> runMenuCommand;

    void createPopup(PopupState &, PopupCallbacks callbacks) override
    {
        popup = std::move(callbacks);
        popupCreated = true;
    }
    void showPopup(std::optional<QRectF> anchor, bool centered, bool loading) override
    {
        popupVisible = true;
        // The anchor is journaled by its top-left corner only, for example anchor=10,20, and a
        // missing anchor writes none.
        const QString where = anchor ? QStringLiteral("%1,%2").arg(anchor->x()).arg(anchor->y()) : QStringLiteral("none");
        m_journal->record(QStringLiteral("popup show anchor=%1 centered=%2 loading=%3")
                             .arg(where, flag(centered), flag(loading)));
    }
    void dismissPopup(bool cancel) override
    {
        popupVisible = false;
        m_journal->record(QStringLiteral("popup dismiss cancel=%1").arg(flag(cancel)));
        // Only a cancelling dismissal runs onDismiss, and it runs after the flag and the journal
        // entry are set, so the callback sees the popup hidden.
        if (cancel && popup.onDismiss)
            popup.onDismiss();
    }
    bool isPopupVisible() const override { return popupVisible; }

    bool hasHomeWindow() const override { return homeCreated; }
    void createHomeWindow(Preferences &, LocalModelStatus &, HomeCallbacks callbacks) override
    {
        home = std::move(callbacks);
        homeCreated = true;
        m_journal->record(QStringLiteral("home create"));
    }
    bool hasDictionaryWindow() const override { return dictionaryCreated; }
    void createDictionaryWindow(VocabularyStore &, DictionaryCallbacks callbacks) override
    {
        dictionary = std::move(callbacks);
        dictionaryCreated = true;
        m_journal->record(QStringLiteral("dictionary create"));
    }
    void hideHomeWindow() override
    {
        // Nothing is journaled unless the window exists and is visible, so hiding twice leaves a
        // single entry.
        if (homeCreated && homeVisible) {
            homeVisible = false;
            m_journal->record(QStringLiteral("home hide"));
        }
    }
    void hideDictionaryWindow() override
    {
        if (dictionaryCreated && dictionaryVisible) {
            dictionaryVisible = false;
            m_journal->record(QStringLiteral("dictionary hide"));
        }
    }
    void showHome() override
    {
        dictionaryVisible = false;
        // Home and dictionary exclude each other, so showing one hides the other; a window never
        // created stays invisible, but the show is still journaled and activation still happens.
        homeVisible = homeCreated;
        m_journal->record(QStringLiteral("home show"));
        activateVelmora();
    }
    void showDictionary() override
    {
        homeVisible = false;
        dictionaryVisible = dictionaryCreated;
        m_journal->record(QStringLiteral("dictionary show"));
        activateVelmora();
    }
    void closeDictionary() override
    {
        dictionaryVisible = false;
        m_journal->record(QStringLiteral("dictionary close"));
    }
    void activateVelmora()
    {
        // frontmost is set before the signal is emitted, so handlers of applicationActivated
        // already see the program's own process as frontmost.
        m_workspace->frontmost = RunningApplication{m_workspace->ownPid, QStringLiteral("/usr/bin/velmora"),
                                                   QStringLiteral("velmora")};
        emit m_workspace->applicationActivated(*m_workspace->frontmost);
    }

    void installStatusMenu(const std::vector<MenuRow> &rows, std::function<void(Command)> run) override
    {
        statusMenu = rows;
        // Both installers overwrite the same runMenuCommand, so whichever menu was installed last
        // supplies the runner for both.
        runMenuCommand = std::move(run);
        // Only status menu installs are counted; main menu installs are not.
        ++statusMenuBuilds;
    }
    void installMainMenu(const std::vector<MenuSection> &sections, std::function<void(Command)> run) override
    {
        mainMenu = sections;
        runMenuCommand = std::move(run);
    }

private:
    static QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

    FakeJournal *m_journal;
    FakeWorkspace *m_workspace;
};
