// The controller's commands from shortcuts and menus: shortcut registration,
// the tray and main menus, the home window and the model preparation.
#include "AppDelegate.h"

#include "engine/TranslationEngine.h"

void AppDelegate::registerShortcuts()
{
    std::optional<QString> warning;
    std::optional<QString> proofreadingWarning;
    // Asked on every call, so the flag follows the current session.
    m_preferences.setSessionOffersShortcuts(m_hotkeys.sessionOffersShortcuts());
    if (!m_preferences.sessionOffersShortcuts()) {
        // No combination is free or taken here, so the other warnings would mislead.
        warning = QStringLiteral("Этот сеанс не даёт приложениям общих сочетаний клавиш: назначь в настройках "
                                 "клавиатуры команды velmora --trigger read, replace и proofread.");
    } else {
        // A failed registration of the chosen style sets a warning.
        if (!m_hotkeys.registerStyle(m_preferences.shortcutStyle())) {
            warning = QStringLiteral("Не удалось зарегистрировать комбинации. Выбери другой вариант или освободи их "
                                     "в другом приложении.");
            // Only the Alt style falls back, to the Ctrl+Alt one.
            if (m_preferences.shortcutStyle() == ShortcutStyle::option &&
                m_hotkeys.registerStyle(ShortcutStyle::controlOption)) {
                // The preference switches to the style that did register, so menus and later
                // registrations use it.
                m_preferences.setShortcutStyle(ShortcutStyle::controlOption);
                warning = QStringLiteral("Alt+T занят другим приложением. Используются Ctrl+Alt+T и Ctrl+Alt+Shift+T.");
            }
        }
        // Checked only when the session offers shortcuts; otherwise the session warning covers it.
        if (!m_hotkeys.proofreadingAvailable())
            proofreadingWarning =
                QStringLiteral("Сочетание для проверки английского занято. Проверка доступна через меню Velmora.");
    }
    // Both warnings are written on every call, so an empty result clears a stale one.
    m_preferences.setShortcutWarning(warning);
    m_preferences.setProofreadingShortcutWarning(proofreadingWarning);
    // Rebuilds the menu only after buildMenu has run once, so its shortcut labels match the
    // registered style.
    if (m_hasStatusItem)
        buildMenu();
}

void AppDelegate::buildMenu()
{
    std::optional<ShortcutStyle> style;
    // With no session shortcuts the style stays empty and the menu is built from an empty style.
    if (m_preferences.sessionOffersShortcuts())
        style = m_preferences.shortcutStyle();
    m_ui.installStatusMenu(MenuLayout::statusMenu(style),
                           weakly<MenuCommand>(&AppDelegate::runMenuCommand));
    m_hasStatusItem = true;
}

void AppDelegate::buildMainMenu()
{
    m_ui.installMainMenu(MenuLayout::mainMenu(), weakly<MenuCommand>(&AppDelegate::runMenuCommand));
}

// Every menu, tray item and its shortcut ends here; unhandled commands are left to the focused
// control.
void AppDelegate::runMenuCommand(MenuCommand command)
{
    switch (command) {
    case MenuCommand::read: translateFromMenu(false, false); break;
    case MenuCommand::replace: translateFromMenu(true, false); break;
    case MenuCommand::proofread: translateFromMenu(false, true); break;
    case MenuCommand::vocabulary: showVocabulary(); break;
    case MenuCommand::settings: showSettings(); break;
    case MenuCommand::quit: requestQuit(); break;
    default: break; // edit commands belong to the focused control
    }
}

void AppDelegate::runWorkflow(bool replace, bool proofread)
{
    if (proofread)
        proofreadSelection();
    else
        translateSelection(replace);
}

void AppDelegate::translateFromMenu(bool replace, bool proofread)
{
    if (m_isTerminating)
        return;
    const std::optional<RunningApplication> frontmost = m_platform.workspace.frontmostApplication();
    // With another application or none in front, the command runs directly on that application's
    // selection.
    if (!frontmost || !isOwnApplication(frontmost)) {
        runWorkflow(replace, proofread);
        return;
    }
    // Velmora's own window has the focus: give it back to the application
    // the user worked in, and run the command once that one is in front.
    const std::optional<RunningApplication> previous = m_previousExternalApplication;
    // Silently does nothing when no external application is known, it is the own process, or it is
    // no longer running.
    if (!previous || isOwnApplication(previous) ||
        !m_platform.workspace.runningApplication(previous->processId))
        return;
    m_ui.hideHomeWindow();
    m_ui.hideDictionaryWindow();
    // Captured before activating, so any newer request ends the wait below.
    const QUuid request = m_currentRequest;
    m_platform.workspace.activate(*previous);
    const QPointer<AppDelegate> self(this);
    // The handle is not stored, so cancelRequests cannot cancel it; the loop's own checks end it
    // instead.
    TaskHandle::start([this, self, request, previous, replace, proofread](Stop) {
        return runWhenFrontmost(self, request, *previous, replace, proofread);
    });
}

QCoro::Task<> AppDelegate::runWhenFrontmost(QPointer<AppDelegate> self, QUuid request, RunningApplication application,
                                            bool replace, bool proofread)
{
    // At most 12 checks with 0.025 s pauses, about 0.3 s; if the application never comes to the
    // front the command is dropped.
    for (int check = 0; check < activationChecks; ++check) {
        if (!self || request != m_currentRequest || m_isTerminating)
            co_return;
        if (isFrontmost(application)) {
            runWorkflow(replace, proofread);
            co_return;
        }
        // The empty stop token means only the loop's checks can end this wait early.
        co_await m_platform.clock.sleep(VelmoraClock::Offset{activationPause}, {});
    }
}

void AppDelegate::showSettings()
{
    cancelRequests();
    m_ui.dismissPopup(false);
    m_ui.hideDictionaryWindow();
    rememberPreviousApplication();
    // Refreshed before the home window shows, so it displays the current permission state.
    m_preferences.setAccessibilityGranted(m_platform.trust.isTrusted());
    if (!m_ui.hasHomeWindow()) {
        // Created once; later calls only show the existing window.
        m_ui.createHomeWindow(m_preferences, m_engine->status(),
                              UserInterface::HomeCallbacks{
                                  .onPrepare = weakly(&AppDelegate::prepareEngine),
                                  .onPermission = weakly([](AppDelegate *controller) {
                                      controller->m_selection.requestPermission();
                                      controller->m_platform.trust.openSettings();
                                  }),
                                  .onShortcuts = weakly(&AppDelegate::registerShortcuts),
                                  .onVocabulary = weakly(&AppDelegate::showVocabulary),
                              });
    }
    m_ui.showHome();
}

void AppDelegate::prepareEngine()
{
    // Only one preparation runs at a time; a second call while one runs does nothing.
    if (m_preparationTask)
        return;
    const QPointer<AppDelegate> self(this);
    TaskHandle task = TaskHandle::start([this, self](Stop stop) -> QCoro::Task<> {
        try {
            co_await m_engine->prepare(stop);
        } catch (...) {
            // The model status carries the failure to the home window.
        }
        // Clearing the handle on completion lets a later prepareEngine start again; skipped when
        // the controller is gone.
        if (self)
            m_preparationTask.reset();
    });
    // A model that is ready already ends the task before it could be stored.
    if (task.isRunning())
        m_preparationTask = std::move(task);
}
