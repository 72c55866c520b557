#pragma once

#include "app/TrayIcon.h"
#include "app/UserInterface.h"
#include "platform/Platform.h"
#include "ui/AppWindows.h"

#include <QMenuBar>

#include <memory>

class PopupController;

// The controller's windows and menus on the desktop: the popup, the home and
// dictionary windows, the tray icon and the main menu.
class DesktopUserInterface final : public UserInterface {
public:
    explicit DesktopUserInterface(const Platform &platform);
    ~DesktopUserInterface() override;

    void createPopup(PopupState &state, PopupCallbacks callbacks) override;
    void showPopup(std::optional<QRectF> anchor, bool centered, bool loading) override;
    void dismissPopup(bool cancel) override;
    bool isPopupVisible() const override;

    bool hasHomeWindow() const override;
    void createHomeWindow(Preferences &preferences, LocalModelStatus &status, HomeCallbacks callbacks) override;
    bool hasDictionaryWindow() const override;
    void createDictionaryWindow(VocabularyStore &vocabulary, DictionaryCallbacks callbacks) override;
    void hideHomeWindow() override;
    void hideDictionaryWindow() override;
    void showHome() override;
    void showDictionary() override;
    void closeDictionary() override;

    void installStatusMenu(const std::vector<MenuRow> &rows, std::function<void(Command)> run) override;
    void installMainMenu(const std::vector<MenuSection> &sections, std::function<void(Command)> run) override;

private:
    void run(Command command);

    Platform m_platform;
    // The main menu's commands, also reachable by their shortcuts in both windows.
    std::function<void(Command)> m_run;
    std::unique_ptr<PopupController> m_popup;
    AppWindows m_windows;
    std::unique_ptr<TrayIcon> m_tray;
    std::unique_ptr<QMenuBar> m_mainMenu;
};
