#pragma once

#include "app/LearningWorkflow.h"
#include "app/Navigation.h"
#include "app/ProofreadingWorkflow.h"
#include "app/RequestScope.h"
#include "app/SavedWords.h"
#include "app/TranslationWorkflow.h"
#include "app/UserInterface.h"
#include "async/SharedTask.h"
#include "async/TaskHandle.h"
#include "platform/Platform.h"
#include "selection/SelectionService.h"
#include "shortcuts/Hotkeys.h"
#include "state/Command.h"
#include "state/PopupState.h"
#include "state/Preferences.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

class TranslationEngine;
class VocabularyStore;

// The application controller: launches the interactive application, hands
// every command to its workflow, wires the popup and the windows to the
// workflows, and ends the process without losing the user's clipboard.
// Main thread only.
class Controller : public QObject {
    Q_OBJECT

public:
    enum class QuitAnswer { now, later };
    // Where a command came from: a menu gives the focus back to the user's
    // application before a workflow reads from it.
    enum class Source { shortcut, menu };

    // The seconds one quit may wait for running work.
    static constexpr double quitBudget = 3.0;
    static constexpr double permissionPollInterval = 1.5;

    // `defaults` and everything in `platform` and `ui` outlive the controller.
    Controller(const Platform &platform, std::unique_ptr<TranslationEngine> engine, QSettings &defaults,
               UserInterface &ui, QObject *parent = nullptr);
    ~Controller() override;

    Preferences &preferences() { return m_preferences; }
    PopupState &state() { return m_state; }
    TranslationEngine &engine() { return *m_engine; }
    SelectionService &selection() { return m_selection; }
    Hotkeys &hotkeys() { return m_hotkeys; }
    RequestScope &requests() { return m_requests; }
    // Created on first use, on the user's vocabulary file.
    VocabularyStore &vocabulary() { return m_savedWords.vocabulary(); }
    SavedWords &savedWords() { return m_savedWords; }
    Navigation &navigation() { return m_navigation; }
    TranslationWorkflow &translation() { return m_translation; }
    ProofreadingWorkflow &proofreading() { return m_proofreading; }
    LearningWorkflow &learning() { return m_learning; }
    bool isQuitting() const { return m_isQuitting; }

    // The interactive launch (no self-check flag in `arguments`).
    void launch(const QStringList &arguments);
    // Velmora was launched again while running: show the home window unless
    // the popup is visible.
    void reopen();
    // The one handler of the commands of shortcuts, triggers and menus.
    void run(Command command, Source source = Source::shortcut);
    // The popup's retry button: asks again for what failed.
    void retry();
    // One tick of the permission poll.
    void pollPermission();
    void registerShortcuts();
    void prepareEngine();

    // Whether the process may end now; otherwise the running work is
    // cancelled and quitApproved follows when it ended, at most 3 s later.
    QuitAnswer beginQuit();
    // A quit from a menu, a signal or the session: emits quitApproved when
    // the process may end, at once or after the running work.
    void requestQuit();
    // The event loop ended: stop everything and give the shortcuts back.
    void aboutToQuit();

signals:
    // The process may end now: the pending quit finished its work.
    void quitApproved();

private:
    // A callback that runs `action` on the controller, and nothing once the
    // controller is gone.
    template <class... Args, class Action>
    std::function<void(Args...)> weakly(Action action)
    {
        return [self = QPointer<Controller>(this), action](Args... args) {
            if (self)
                std::invoke(action, self.data(), args...);
        };
    }

    void startWorkflow(Command command);
    // A menu's workflow starts once the user's application is back in front.
    void runFromMenu(Command command);
    void buildMenu();
    QCoro::Task<> awaitRunningWork(QPointer<Controller> self, std::optional<SharedTask<void>> preparing,
                                   std::vector<TaskHandle> workflows);
    QCoro::Task<> quitAtDeadline(QPointer<Controller> self, std::stop_token stop);
    void finishQuit();

    Platform m_platform;
    UserInterface &m_ui;
    Preferences m_preferences;
    PopupState m_state;
    SelectionService m_selection;
    Hotkeys m_hotkeys;
    std::unique_ptr<TranslationEngine> m_engine;
    RequestScope m_requests;
    SavedWords m_savedWords;
    Navigation m_navigation;
    LearningWorkflow m_learning;
    TranslationWorkflow m_translation;
    ProofreadingWorkflow m_proofreading;
    bool m_hasStatusMenu = false;
    std::unique_ptr<QTimer> m_permissionTimer;
    std::optional<TaskHandle> m_preparationTask;
    bool m_isQuitting = false;
    std::optional<TaskHandle> m_quitDeadline;
    bool m_hasPopup = false;
    // The home window opened as the first start's welcome.
    bool m_welcoming = false;
    // Ends the menu commands' waits for another application when the
    // controller goes.
    std::stop_source m_lifetime;
};
