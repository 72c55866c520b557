/*
 * Decides which of the app's surfaces is shown. Each entry point first renews the request scope,
 * which cancels that scope's tasks, then dismisses the popup and hides the other window. The home
 * and dictionary windows are created on first use, each with the callbacks given to the
 * constructor. The class also records the last frontmost application that is not the app itself,
 * and can activate an application and poll until it is in front.
 */
#include "Navigation.h"

#include "app/RequestScope.h"
#include "app/SavedWords.h"
#include "app/UserInterface.h"
#include "async/Cancellation.h"
#include "engine/TranslationEngine.h"
#include "state/Preferences.h"

Navigation::Navigation(const Platform &platform, UserInterface &ui, RequestScope &scope, Preferences &preferences,
                       TranslationEngine &engine, SavedWords &savedWords, UserInterface::HomeCallbacks home,
                       UserInterface::DictionaryCallbacks dictionary)
    : m_platform(platform),
      m_ui(ui),
      m_scope(scope),
      m_preferences(preferences),
      m_engine(engine),
      m_savedWords(savedWords),
      m_home(std::move(home)),
      m_dictionary(std::move(dictionary))
{
}

std::optional<RunningApplication> Navigation::beginShortcutRequest()
{
    m_scope.renew();
    m_ui.dismissPopup(false);
    // The frontmost application is read after the popup is dismissed and before the windows are
    // hidden. It is returned as the application to read the selection from.
    std::optional<RunningApplication> source = m_platform.workspace.frontmostApplication();
    m_ui.hideHomeWindow();
    m_ui.hideDictionaryWindow();
    return source;
}

void Navigation::showHome()
{
    m_scope.renew();
    m_ui.dismissPopup(false);
    m_ui.hideDictionaryWindow();
    // The frontmost application is recorded before the window is shown. remember skips it when it
    // is the app itself.
    remember(m_platform.workspace.frontmostApplication());
    // Accessibility trust is read again each time the home window opens, so the settings show the
    // current permission.
    m_preferences.setAccessibilityGranted(m_platform.trust.isTrusted());
    if (!m_ui.hasHomeWindow())
        m_ui.createHomeWindow(m_preferences, m_engine.status(), m_home);
    m_ui.showHome();
}

void Navigation::showDictionary()
{
    m_scope.renew();
    m_ui.dismissPopup(false);
    m_ui.hideHomeWindow();
    remember(m_platform.workspace.frontmostApplication());
    if (!m_ui.hasDictionaryWindow())
        m_ui.createDictionaryWindow(m_savedWords.vocabulary(), m_dictionary);
    m_ui.showDictionary();
}

void Navigation::remember(std::optional<RunningApplication> application)
{
    // An empty optional, or the app's own process, leaves the earlier value in place.
    if (application && !m_platform.workspace.isOwn(application))
        m_previousApplication = std::move(application);
}

QCoro::Task<bool> Navigation::bringToFront(RunningApplication application, std::stop_token stop)
{
    m_platform.workspace.activate(application);
    // Each pass checks once and, if the application is not yet in front, pauses once. With 12
    // checks of 0.025 s, that is at most 0.3 s of pauses before returning false.
    for (int check = 0; check < activationChecks; ++check) {
        // The stop is checked before each look, so a cancellation during a pause ends the wait
        // with CancellationError.
        checkCancellation(stop);
        if (m_platform.workspace.isFrontmost(application))
            co_return true;
        co_await m_platform.clock.sleep(VelmoraClock::Offset{activationPause}, stop);
    }
    co_return false;
}
