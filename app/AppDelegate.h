#pragma once

#include "app/MenuLayout.h"
#include "app/UserInterface.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "async/SharedTask.h"
#include "async/TaskHandle.h"
#include "selection/SelectedText.h"
#include "selection/SelectionService.h"
#include "shortcuts/Hotkeys.h"
#include "state/AppLanguage.h"
#include "state/PopupState.h"
#include "state/Preferences.h"
#include "vocabulary/VocabularyEntry.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QStringList>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

class TranslationEngine;
class VocabularyStore;

// The application controller: launches the interactive application, runs
// every workflow from a shortcut, menu or popup button to the popup, and
// ends the process without losing the user's clipboard. Every workflow first
// takes a fresh request identifier; a task whose identifier is no longer
// current drops its result silently. Main thread only.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    enum class TerminateReply { terminateNow, terminateLater };

    // The seconds one quit may wait for running work.
    static constexpr double terminationBudget = 3.0;
    static constexpr double permissionPollInterval = 1.5;
    static constexpr double copiedFeedback = 1.5;
    // Waiting for another application to come to the front: checks, pause.
    static constexpr int activationChecks = 12;
    static constexpr double activationPause = 0.025;

    // `defaults` and everything in `platform` and `ui` outlive the controller.
    AppDelegate(const Platform &platform, std::unique_ptr<TranslationEngine> engine, QSettings &defaults,
                UserInterface &ui, QObject *parent = nullptr);
    ~AppDelegate() override;

    Preferences &preferences() { return m_preferences; }
    PopupState &state() { return m_state; }
    TranslationEngine &engine() { return *m_engine; }
    SelectionService &selection() { return m_selection; }
    Hotkeys &hotkeys() { return m_hotkeys; }
    // Created on first use, on the user's vocabulary file.
    VocabularyStore &vocabulary();
    const QUuid &currentRequest() const { return m_currentRequest; }
    bool isTerminating() const { return m_isTerminating; }
    AppLanguage nativeForExamples() const { return m_nativeForExamples; }
    const std::optional<RunningApplication> &previousExternalApplication() const
    {
        return m_previousExternalApplication;
    }
    bool hasPendingCorrection() const { return m_pendingCorrection.has_value(); }

    // The normal interactive launch (no self-check flag in `arguments`).
    void applicationDidFinishLaunching(const QStringList &arguments);
    // Velmora was launched again while running: show the home window unless
    // the popup is visible.
    void applicationShouldHandleReopen();
    TerminateReply applicationShouldTerminate();
    void applicationWillTerminate();
    // A quit from a menu, a signal or the session: asks
    // applicationShouldTerminate and emits terminationApproved when the
    // process may end, at once or after the running work (at most 3 s).
    void requestQuit();
    // One tick of the permission poll.
    void pollPermission();

    // Translation.
    void translateSelection(bool replace);
    void cancelRequests();
    void retry();
    void translateSampleText(const QString &text);
    void copyTranslation();
    void showDemo(bool expanded);

    // Proofreading.
    void proofreadSelection();
    void retryProofreading();
    void applyCorrection();

    // Learning.
    void toggleExamples();
    void loadExamples();
    void toggleMeaning();
    void loadMeaning();
    void toggleSavedWord();
    void enrichSavedWord();
    void showVocabulary();
    void showSavedEntry(const VocabularyEntry &entry);

    // Menus and shortcuts.
    void registerShortcuts();
    void buildMenu();
    void buildMainMenu();
    void runMenuCommand(MenuCommand command);
    void translateFromMenu(bool replace, bool proofread);
    void showSettings();
    void prepareEngine();

signals:
    // The process may end now: the pending quit finished its work.
    void terminationApproved();

private:
    using Stop = std::stop_token;

    // A callback that runs `action` on the controller, and nothing once the
    // controller is gone.
    template <class... Args, class Action>
    std::function<void(Args...)> weakly(Action action)
    {
        return [self = QPointer<AppDelegate>(this), action](Args... args) {
            if (self)
                std::invoke(action, self.data(), args...);
        };
    }

    // After a suspension: throws when the task was cancelled, then tells
    // whether `request` is still the current request.
    bool isCurrent(const Stop &stop, const QUuid &request) const;
    bool isOwnApplication(const std::optional<RunningApplication> &application) const;
    bool isFrontmost(const RunningApplication &application) const;
    void rememberPreviousApplication();
    VocabularyEntry currentVocabularyEntry();
    void logWorkflow(LogLevel level, const QString &message) const;

    // What a shortcut workflow does first: a fresh request, the popup and
    // Velmora's windows out of the way. Returns the frontmost application.
    std::optional<RunningApplication> beginShortcutRequest();
    QCoro::Task<> runTranslation(Stop stop, QUuid request, std::optional<RunningApplication> source, bool replace,
                                 AppLanguage target, VelmoraClock::Instant started);
    void failTranslation(const std::exception_ptr &error, const QString &stage);
    // Marks the translation shown as saved when the dictionary holds it.
    QCoro::Task<> refreshSavedStatus(Stop stop);
    QCoro::Task<> runSampleTranslation(Stop stop, QUuid request, QString text, AppLanguage target,
                                       std::optional<QString> context);
    QCoro::Task<> resetCopiedLater(QPointer<AppDelegate> self, QUuid request);
    QCoro::Task<> runProofreading(Stop stop, QUuid request, std::optional<RunningApplication> source);
    QCoro::Task<> completeProofreading(Stop stop, QString text, QUuid request);
    QCoro::Task<> runProofreadingRetry(Stop stop, QUuid request, QString text);
    QCoro::Task<> runCorrection(Stop stop, QUuid request, QString corrected, SelectedText target);
    QCoro::Task<> runExamples(Stop stop, QUuid request, QString text, QString sourceLanguage, AppLanguage native,
                              std::optional<QString> context);
    QCoro::Task<> runMeaning(Stop stop, QUuid request, QString text, std::optional<QString> context,
                             AppLanguage native);
    QCoro::Task<> runWhenFrontmost(QPointer<AppDelegate> self, QUuid request, RunningApplication application,
                                   bool replace, bool proofread);
    QCoro::Task<> awaitRunningWork(QPointer<AppDelegate> self, std::optional<SharedTask<void>> preparing,
                                   std::vector<TaskHandle> workflows);
    QCoro::Task<> terminateAtDeadline(QPointer<AppDelegate> self, Stop stop);
    void finishTermination();
    void runWorkflow(bool replace, bool proofread);

    Platform m_platform;
    UserInterface &m_ui;
    // Members in the order the controller's description lists them.
    Preferences m_preferences;
    PopupState m_state;
    SelectionService m_selection;
    Hotkeys m_hotkeys;
    std::unique_ptr<TranslationEngine> m_engine;
    std::unique_ptr<VocabularyStore> m_vocabulary;
    bool m_hasStatusItem = false;
    std::unique_ptr<QTimer> m_permissionTimer;
    std::optional<TaskHandle> m_preparationTask;
    std::optional<TaskHandle> m_vocabularyLoad;
    std::optional<TaskHandle> m_translationTask;
    std::optional<TaskHandle> m_examplesTask;
    std::optional<TaskHandle> m_meaningTask;
    std::optional<SelectedText> m_pendingCorrection;
    bool m_isTerminating = false;
    std::optional<TaskHandle> m_terminationDeadline;
    QUuid m_currentRequest = QUuid::createUuid();
    AppLanguage m_nativeForExamples = AppLanguage::russian;
    std::optional<RunningApplication> m_previousExternalApplication;
    QMetaObject::Connection m_activationObserver;
    bool m_hasPopup = false;
};
