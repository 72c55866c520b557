/*
 * Runs the controller's lifetime: construction, the launch wiring of popup, hotkeys, menus and the
 * permission poll, and the quit sequence. Launch installs callbacks built with weakly, so UI,
 * hotkey and menu events reach the controller only while it exists, then starts model preparation
 * and the dictionary read. A quit goes through applicationShouldTerminate, which either allows an
 * immediate exit or sets m_isTerminating and starts two tasks: one awaits the running work and the
 * clipboard cleanup, the other sleeps for terminationBudget. Whichever reaches finishTermination
 * first emits terminationApproved, and the cleared flag makes the later arrival do nothing.
 * cancelRequests and isCurrent together make stale tasks drop their results.
 */
#include "AppDelegate.h"

#include "engine/TranslationEngine.h"
#include "async/Cancellation.h"
#include "vocabulary/VocabularyStore.h"

namespace {

// Settings key read once at launch: when absent it counts as false, so the settings window opens
// on the first launch.
const QString hasLaunchedKey = QStringLiteral("hasLaunched");

} // namespace

// m_preferences starts with the current trust state, so pollPermission logs a change only when the
// platform's answer later differs from it.
AppDelegate::AppDelegate(const Platform &platform, std::unique_ptr<TranslationEngine> engine, QSettings &defaults,
                         UserInterface &ui, QObject *parent)
    : QObject(parent),
      m_platform(platform),
      m_ui(ui),
      m_preferences(defaults, platform.trust.isTrusted()),
      m_selection(platform),
      m_hotkeys(platform.hotkeys),
      m_engine(std::move(engine))
{
}

AppDelegate::~AppDelegate()
{
    // Tasks still suspended end at their next check instead of touching a
    // controller that is gone.
    for (std::optional<TaskHandle> *task :
         {&m_translationTask, &m_examplesTask, &m_meaningTask, &m_preparationTask, &m_terminationDeadline}) {
        if (*task)
            (*task)->cancel();
    }
}

VocabularyStore &AppDelegate::vocabulary()
{
    // Read on a worker, so a large dictionary never holds up the main thread.
    // The read starts with the store: an unread store would write over the file.
    if (!m_vocabulary) {
        // The branch runs only on the first call; later calls return the same store without
        // starting another read.
        m_vocabulary = std::make_unique<VocabularyStore>(VocabularyStore::defaultURL(), VocabularyStore::loadLater);
        m_vocabularyLoad = TaskHandle::start(
            [store = m_vocabulary.get()](std::stop_token) { return store->reloadInBackground(); });
    }
    return *m_vocabulary;
}

void AppDelegate::applicationDidFinishLaunching(const QStringList &arguments)
{
    buildMainMenu();
    // Seeds the field with whatever is frontmost at launch, before the observer below starts
    // updating it.
    m_previousExternalApplication = m_platform.workspace.frontmostApplication();

    // Activations of Velmora itself are not the user's application.
    m_activationObserver = connect(&m_platform.workspace, &Workspace::applicationActivated, this,
                                   [this](const RunningApplication &application) {
                                       // Activations of the own process are skipped so the field
                                       // keeps naming the last external application, which
                                       // translateFromMenu reactivates.
                                       if (application.processId == m_platform.workspace.ownProcessId())
                                           return;
                                       // The record is replaced only when the workspace still
                                       // finds a running application under that process id.
                                       if (auto running = m_platform.workspace.runningApplication(application.processId))
                                           m_previousExternalApplication = std::move(running);
                                   });

    // Each popup button is routed through weakly, so a click after the controller is destroyed
    // does nothing.
    m_ui.createPopup(m_state, UserInterface::PopupCallbacks{
                                  .onExamples = weakly(&AppDelegate::toggleExamples),
                                  .onCopy = weakly(&AppDelegate::copyTranslation),
                                  .onSettings = weakly(&AppDelegate::showSettings),
                                  .onRetry = weakly(&AppDelegate::retry),
                                  .onMeaning = weakly(&AppDelegate::toggleMeaning),
                                  .onSave = weakly(&AppDelegate::toggleSavedWord),
                                  .onApply = weakly(&AppDelegate::applyCorrection),
                                  .onDismiss = weakly(&AppDelegate::cancelRequests),
                              });
    // applicationShouldHandleReopen asks whether the popup is visible only once this is set.
    m_hasPopup = true;

    // Read and replace share translateSelection and differ only in the replace flag; the lambda
    // takes the controller pointer that weakly passes in.
    m_hotkeys.onRead = weakly([](AppDelegate *controller) { controller->translateSelection(false); });
    m_hotkeys.onReplace = weakly([](AppDelegate *controller) { controller->translateSelection(true); });
    m_hotkeys.onProofread = weakly(&AppDelegate::proofreadSelection);

    // registerShortcuts runs first because it sets sessionOffersShortcuts and may switch the
    // shortcut style, both of which buildMenu reads; m_hasStatusItem is still false here, so
    // registerShortcuts does not build the menu itself.
    registerShortcuts();
    buildMenu();

    logWorkflow(LogLevel::standard,
                QStringLiteral("application_started version=%1 accessibility=%2")
                          .arg(QStringLiteral(VELMORA_VERSION), VelmoraLog::boolean(m_platform.trust.isTrusted())));

    prepareEngine();
    // Called only for its side effect of creating the store and starting its read.
    vocabulary(); // starts reading the dictionary

    m_permissionTimer = std::make_unique<QTimer>();
    // Seconds to milliseconds: 1.5 s becomes 1500 ms.
    m_permissionTimer->setInterval(int(permissionPollInterval * 1000));
    connect(m_permissionTimer.get(), &QTimer::timeout, this, weakly(&AppDelegate::pollPermission));
    m_permissionTimer->start();

    const bool trusted = m_platform.trust.isTrusted();
    // The preview flag shows the demo popup and skips settings; otherwise settings open on a first
    // launch or whenever accessibility is not trusted, and only the untrusted case also requests
    // permission.
    if (arguments.contains(QStringLiteral("--preview"))) {
        showDemo(arguments.contains(QStringLiteral("--expanded")));
    } else if (!m_preferences.defaults().value(hasLaunchedKey, false).toBool() || !trusted) {
        showSettings();
        if (!trusted)
            m_selection.requestPermission();
    }
    // Written after the checks above, so the first launch still reads false once.
    m_preferences.defaults().setValue(hasLaunchedKey, true);
}

void AppDelegate::pollPermission()
{
    const bool trusted = m_platform.trust.isTrusted();
    // The stored flag is the last observed state: if it was false and the platform now says
    // trusted, the change is logged, becameGranted is true, and the home window hides if the model
    // is also ready.
    const bool was = m_preferences.accessibilityGranted();
    if (trusted != was)
        logWorkflow(LogLevel::standard, QStringLiteral("accessibility_changed enabled=%1").arg(VelmoraLog::boolean(trusted)));
    const bool becameGranted = trusted && !was;
    m_preferences.setAccessibilityGranted(trusted);
    if (becameGranted && m_engine->status().phase().kind == LocalModelStatus::Phase::Kind::ready)
        m_ui.hideHomeWindow();
}

void AppDelegate::applicationShouldHandleReopen()
{
    // A reopen while the popup shows leaves it alone instead of covering it with the home window.
    if (m_hasPopup && m_ui.isPopupVisible())
        return;
    showSettings();
}

AppDelegate::TerminateReply AppDelegate::applicationShouldTerminate()
{
    // A repeated quit while one is pending answers later without starting another pair of tasks.
    if (m_isTerminating)
        return TerminateReply::terminateLater;
    // The optional result is treated as engine work to await; when it is empty, nothing from the
    // engine delays the quit.
    std::optional<SharedTask<void>> preparing = m_engine->shutdown();

    // A task that already ended is nothing to wait for.
    std::vector<TaskHandle> running;
    // Only the three workflow tasks are awaited; the preparation task is cancelled below instead.
    for (const std::optional<TaskHandle> *task : {&m_translationTask, &m_examplesTask, &m_meaningTask}) {
        if (*task && (*task)->isRunning())
            running.push_back(**task);
    }
    // Nothing pending at all means the process may end at once.
    if (!preparing && running.empty() && !m_selection.hasPendingClipboardCleanup())
        return TerminateReply::terminateNow;

    // The running handles were copied before cancelRequests cancels and resets the members, so the
    // waiting task can still await their end.
    m_isTerminating = true;
    cancelRequests();
    m_ui.dismissPopup(false);
    if (m_preparationTask)
        m_preparationTask->cancel();
    const QPointer<AppDelegate> self(this);
    // Not stored: finishTermination needs to cancel only the deadline.
    TaskHandle::start([this, self, preparing, running](Stop) { return awaitRunningWork(self, preparing, running); });
    // Stored so that finishTermination can cancel the three-second sleep once the work has ended.
    m_terminationDeadline = TaskHandle::start([this, self](Stop stop) { return terminateAtDeadline(self, stop); });
    return TerminateReply::terminateLater;
}

QCoro::Task<> AppDelegate::awaitRunningWork(QPointer<AppDelegate> self, std::optional<SharedTask<void>> preparing,
                                            std::vector<TaskHandle> workflows)
{
    // Waits in order: engine work, each workflow, then the clipboard cleanup; a failure of the
    // engine work still counts as ended.
    if (preparing) {
        try {
            co_await preparing->wait();
        } catch (...) {
            // Ended, and that is all that matters here.
        }
    }
    for (const TaskHandle &workflow : workflows)
        co_await workflow.finished();
    // The controller may be gone after these suspensions, so members are touched only after this
    // check.
    if (!self)
        co_return;
    co_await m_selection.finishClipboardCleanup();
    // Checked again because the clipboard cleanup suspended too.
    if (self)
        finishTermination();
}

QCoro::Task<> AppDelegate::terminateAtDeadline(QPointer<AppDelegate> self, Stop stop)
{
    // True only when the whole budget passed; when finishTermination cancels the stop token first,
    // no second approval follows.
    const bool elapsed = co_await m_platform.clock.sleep(VelmoraClock::Offset{terminationBudget}, stop);
    if (elapsed && self)
        finishTermination();
}

void AppDelegate::finishTermination()
{
    // Both the work path and the deadline path end here; the flag lets only the first of them
    // emit.
    if (!m_isTerminating)
        return;
    m_isTerminating = false;
    if (m_terminationDeadline)
        m_terminationDeadline->cancel();
    emit terminationApproved();
}

void AppDelegate::requestQuit()
{
    // Only the immediate answer emits here; the deferred path emits later from finishTermination.
    if (applicationShouldTerminate() == TerminateReply::terminateNow)
        emit terminationApproved();
}

void AppDelegate::applicationWillTerminate()
{
    cancelRequests();
    if (m_preparationTask)
        m_preparationTask->cancel();
    // Final teardown without waiting; the timer stops so no poll runs during shutdown.
    m_engine->shutdown();
    m_hotkeys.shutdown();
    if (m_permissionTimer)
        m_permissionTimer->stop();
}

void AppDelegate::cancelRequests()
{
    // A fresh identifier makes every running task's captured request stale, so isCurrent and the
    // error handlers drop their results.
    m_currentRequest = QUuid::createUuid();
    for (std::optional<TaskHandle> *task : {&m_translationTask, &m_examplesTask, &m_meaningTask}) {
        if (*task)
            (*task)->cancel();
        task->reset();
    }
    // Without a pending selection the guard in applyCorrection refuses to write.
    m_pendingCorrection.reset();
}

bool AppDelegate::isCurrent(const Stop &stop, const QUuid &request) const
{
    // Throws first, so a cancelled task unwinds into its CancellationError handler before any
    // comparison.
    checkCancellation(stop);
    return request == m_currentRequest;
}

bool AppDelegate::isOwnApplication(const std::optional<RunningApplication> &application) const
{
    // An empty optional counts as not own.
    return application && application->processId == m_platform.workspace.ownProcessId();
}

bool AppDelegate::isFrontmost(const RunningApplication &application) const
{
    const std::optional<RunningApplication> frontmost = m_platform.workspace.frontmostApplication();
    return frontmost && frontmost->processId == application.processId;
}

void AppDelegate::rememberPreviousApplication()
{
    std::optional<RunningApplication> frontmost = m_platform.workspace.frontmostApplication();
    // Own windows are never stored, so the field keeps the last external application.
    if (frontmost && !isOwnApplication(frontmost))
        m_previousExternalApplication = std::move(frontmost);
}

void AppDelegate::logWorkflow(LogLevel level, const QString &message) const
{
    VelmoraLog::write(LogCategory::workflow, level, message);
}
