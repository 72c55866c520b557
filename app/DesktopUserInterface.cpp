/*
 * Implements the controller's interface on Qt widgets: a popup controller, the settings and
 * vocabulary windows kept by AppWindows, a tray icon and a parentless menu bar. The popup and both
 * windows are built on demand from callbacks the caller hands in. Every menu command, whether from
 * the windows' own menus or the main menu, goes through the one handler that installMainMenu
 * stores, so commands only start reaching the controller after that call.
 */
#include "DesktopUserInterface.h"

#include "app/MenuActions.h"
#include "ui/PopupController.h"
#include "ui/SettingsView.h"
#include "ui/VocabularyView.h"

// The windows' menu commands capture this and call run, which forwards to m_run; a command chosen
// before installMainMenu has set m_run is dropped.
DesktopUserInterface::DesktopUserInterface(const Platform &platform)
    : m_platform(platform),
      m_windows(VelmoraAuxiliaryWindow::MenuCommands{
          .showVocabulary = [this] { run(Command::vocabulary); },
          .showSettings = [this] { run(Command::settings); },
          .quit = [this] { run(Command::quit); },
      })
{
}

DesktopUserInterface::~DesktopUserInterface() = default;

void DesktopUserInterface::createPopup(PopupState &state, PopupCallbacks callbacks)
{
    // A second createPopup replaces the held controller, and the unique_ptr destroys the earlier
    // one; onDismiss is assigned as a member after construction instead of going through the
    // constructor.
    m_popup = std::make_unique<PopupController>(state, m_platform, callbacks.onExamples, callbacks.onCopy,
                                                callbacks.onSettings, callbacks.onRetry, callbacks.onMeaning,
                                                callbacks.onSave, callbacks.onApply);
    m_popup->onDismiss = callbacks.onDismiss;
}

void DesktopUserInterface::showPopup(std::optional<QRectF> anchor, bool centered, bool loading)
{
    // createPopup must have run first, since m_popup is dereferenced here without a check.
    m_popup->show(anchor, centered, loading);
}

void DesktopUserInterface::dismissPopup(bool cancel)
{
    // Before any popup exists this does nothing, so callers may dismiss unconditionally.
    if (m_popup)
        m_popup->dismiss(cancel);
}

bool DesktopUserInterface::isPopupVisible() const { return m_popup && m_popup->isVisible(); }

// The home window is the settings window held by AppWindows, so its presence is answered by that
// pointer.
bool DesktopUserInterface::hasHomeWindow() const { return m_windows.settingsWindow() != nullptr; }

void DesktopUserInterface::createHomeWindow(Preferences &preferences, LocalModelStatus &status,
                                            HomeCallbacks callbacks)
{
    // The settings view receives the home callbacks one field at a time, mapped into its own
    // Callbacks struct.
    m_windows.createSettingsWindow(new SettingsView(preferences, status,
                                                    SettingsView::Callbacks{
                                                        .onPrepare = callbacks.onPrepare,
                                                        .onPermission = callbacks.onPermission,
                                                        .onShortcuts = callbacks.onShortcuts,
                                                        .onVocabulary = callbacks.onVocabulary,
                                                    }));
}

bool DesktopUserInterface::hasDictionaryWindow() const { return m_windows.vocabularyWindow() != nullptr; }

void DesktopUserInterface::createDictionaryWindow(VocabularyStore &vocabulary, DictionaryCallbacks callbacks)
{
    m_windows.createVocabularyWindow(new VocabularyView(vocabulary, VocabularyView::Callbacks{
                                                                        .onOpen = callbacks.onOpen,
                                                                        .onBack = callbacks.onBack,
                                                                        .onClose = callbacks.onClose,
                                                                    }));
}

void DesktopUserInterface::hideHomeWindow()
{
    if (QWidget *window = m_windows.settingsWindow())
        window->hide();
}

void DesktopUserInterface::hideDictionaryWindow()
{
    if (QWidget *window = m_windows.vocabularyWindow())
        window->hide();
}

void DesktopUserInterface::showHome() { m_windows.showHome(); }

void DesktopUserInterface::showDictionary() { m_windows.showDictionary(); }

void DesktopUserInterface::closeDictionary() { m_windows.closeDictionary(); }

void DesktopUserInterface::installStatusMenu(const std::vector<MenuRow> &rows, std::function<void(Command)> run)
{
    // The tray icon is created on the first call and reused afterwards, so later calls only
    // replace its rows and handler.
    if (!m_tray)
        m_tray = std::make_unique<TrayIcon>();
    m_tray->setMenu(rows, run);
}

void DesktopUserInterface::run(Command command)
{
    if (m_run)
        m_run(command);
}

void DesktopUserInterface::installMainMenu(const std::vector<MenuSection> &sections,
                                           std::function<void(Command)> run)
{
    // The handler is stored before the menus are filled, so the main menu's actions and the
    // windows' commands share the same m_run; each call builds a fresh menu bar.
    m_run = std::move(run);
    // Parentless: desktops with a global menu show it; elsewhere the windows
    // keep its shortcuts.
    m_mainMenu = std::make_unique<QMenuBar>();
    for (const MenuSection &section : sections)
        MenuActions::fill(*m_mainMenu->addMenu(section.title), section.rows, m_run);
}
