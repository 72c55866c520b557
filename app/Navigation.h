#pragma once

#include "app/UserInterface.h"
#include "platform/Platform.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <stop_token>

class Preferences;
class RequestScope;
class SavedWords;
class TranslationEngine;

// Which of Velmora's places is in front: the popup, the home window or the
// dictionary window. Opening a window puts the popup and its request away;
// a shortcut puts the windows away. Remembers the application the user last
// worked in, where the menu's commands go back to. Main thread only.
class Navigation {
public:
    // Waiting for another application to come to the front: checks, pause.
    static constexpr int activationChecks = 12;
    static constexpr double activationPause = 0.025;

    // The windows' buttons, handed to each window when it is made.
    Navigation(const Platform &platform, UserInterface &ui, RequestScope &scope, Preferences &preferences,
               TranslationEngine &engine, SavedWords &savedWords, UserInterface::HomeCallbacks home,
               UserInterface::DictionaryCallbacks dictionary);

    // What a shortcut's workflow does first: a fresh request, the popup and
    // Velmora's windows out of the way. Returns the frontmost application.
    std::optional<RunningApplication> beginShortcutRequest();
    // The home window (settings), made on first use.
    void showHome();
    void showDictionary();

    const std::optional<RunningApplication> &previousApplication() const { return m_previousApplication; }
    // The user worked in `application`; Velmora itself does not count.
    void remember(std::optional<RunningApplication> application);
    // Activates the application and waits until it is in front, a few checks
    // at most; false when it did not come. Throws CancellationError on stop.
    QCoro::Task<bool> bringToFront(RunningApplication application, std::stop_token stop);

private:
    Platform m_platform;
    UserInterface &m_ui;
    RequestScope &m_scope;
    Preferences &m_preferences;
    TranslationEngine &m_engine;
    SavedWords &m_savedWords;
    UserInterface::HomeCallbacks m_home;
    UserInterface::DictionaryCallbacks m_dictionary;
    std::optional<RunningApplication> m_previousApplication;
};
