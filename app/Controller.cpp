/*
 * Sets up the application's workflows and routes commands to them: it owns the preferences,
 * selection access, hotkeys and translation engine, and passes them to the helpers for saved
 * words, navigation, learning, translation and proofreading. After construction, launch must run
 * once to install the menus and popup callbacks, register shortcuts, start engine preparation and
 * the dictionary read, poll the accessibility permission, and choose the first window. Menu and
 * hotkey commands come in through run. Quitting goes through beginQuit, which waits for engine
 * shutdown, running workflows and clipboard cleanup, or for the quitBudget deadline, whichever
 * comes first, and then emits quitApproved a single time.
 */
#include "Controller.h"

#include "app/MenuLayout.h"
#include "engine/TranslationEngine.h"
#include "platform/Log.h"
#include "vocabulary/VocabularyStore.h"

namespace {

// Settings flag for an earlier start; launch sets it to true each time, after it has decided on
// the first window.
const QString hasLaunchedKey = QStringLiteral("hasLaunched");

} // namespace

// The helpers receive *m_engine and references to other members, so m_engine and those members
// must already be built when each helper is constructed.
Controller::Controller(const Platform &platform, std::unique_ptr<TranslationEngine> engine, QSettings &defaults,
                       UserInterface &ui, QObject *parent)
    : QObject(parent),
      m_platform(platform),
      m_ui(ui),
      m_preferences(defaults, platform.trust.isTrusted()),
      m_selection(platform),
      m_hotkeys(platform.hotkeys),
      m_engine(std::move(engine)),
      m_savedWords(m_state, m_preferences),
      m_navigation(platform, ui, m_requests, m_preferences, *m_engine, m_savedWords,
                   UserInterface::HomeCallbacks{
                       .onPrepare = weakly(&Controller::prepareEngine),
                       .onPermission = weakly([](Controller *controller) {
                           // Both steps run: the selection layer asks for permission, and the
                           // platform's trust settings open.
                           controller->m_selection.requestPermission();
                           controller->m_platform.trust.openSettings();
                       }),
                       .onShortcuts = weakly(&Controller::registerShortcuts),
                       .onVocabulary = weakly([](Controller *controller) { controller->m_navigation.showDictionary(); }),
                   },
                   UserInterface::DictionaryCallbacks{
                       .onOpen = weakly<const VocabularyEntry &>(
                           [](Controller *controller, const VocabularyEntry &entry) {
                               controller->m_learning.showSavedEntry(entry);
                           }),
                       .onBack = weakly([](Controller *controller) { controller->m_navigation.showHome(); }),
                       .onClose = weakly([](Controller *controller) { controller->m_ui.closeDictionary(); }),
                   }),
      m_learning(ui, m_state, m_requests, *m_engine, m_savedWords),
      m_translation(platform, ui, m_state, m_requests, m_preferences, *m_engine, m_selection, m_savedWords,
                    m_learning, m_navigation),
      m_proofreading(platform, ui, m_state, m_requests, m_preferences, *m_engine, m_selection, m_navigation)
{
}

Controller::~Controller()
{
    // Tasks still suspended end at their next check instead of touching a
    // controller that is gone.
    m_lifetime.request_stop();
    // Only the two stored handles are cancelled here; each is checked first because either one may
    // never have started or may already have been reset.
    for (std::optional<TaskHandle> *task : {&m_preparationTask, &m_quitDeadline}) {
        if (*task)
            (*task)->cancel();
    }
}

void Controller::launch(const QStringList &arguments)
{
    m_ui.installMainMenu(MenuLayout::mainMenu(),
                         weakly<Command>([](Controller *controller, Command command) {
                             controller->run(command, Source::menu);
                         }));
    // Remembers the application in front at startup, so a menu command has somewhere to return
    // focus to.
    m_navigation.remember(m_platform.workspace.frontmostApplication());

    // Activations of Velmora itself are not the user's application.
    connect(&m_platform.workspace, &Workspace::applicationActivated, this,
            [this](const RunningApplication &application) {
                if (!m_platform.workspace.isOwn(application))
                    m_navigation.remember(m_platform.workspace.runningApplication(application.processId));
            });

    m_ui.createPopup(m_state, UserInterface::PopupCallbacks{
                                  .onExamples = weakly([](Controller *controller) { controller->m_learning.toggleExamples(); }),
                                  .onCopy = weakly([](Controller *controller) { controller->m_translation.copy(); }),
                                  .onSettings = weakly([](Controller *controller) { controller->m_navigation.showHome(); }),
                                  .onRetry = weakly(&Controller::retry),
                                  .onMeaning = weakly([](Controller *controller) { controller->m_learning.toggleMeaning(); }),
                                  .onSave = weakly([](Controller *controller) { controller->m_savedWords.toggle(); }),
                                  .onApply =
                                      weakly([](Controller *controller) { controller->m_proofreading.applyCorrection(); }),
                                  .onDismiss = weakly([](Controller *controller) { controller->m_requests.renew(); }),
                              });
    // Lets reopen consult popup visibility only once the popup exists.
    m_hasPopup = true;

    m_hotkeys.onCommand = weakly<Command>([](Controller *controller, Command command) { controller->run(command); });

    // Shortcuts are registered before the status menu is built, so the menu shows the style that
    // finally stuck, including the Ctrl+Alt fallback. While m_hasStatusMenu is still false, this
    // call does not build the menu itself.
    registerShortcuts();
    buildMenu();

    VelmoraLog::write(LogCategory::workflow, LogLevel::standard,
                      QStringLiteral("application_started version=%1 accessibility=%2")
                          .arg(QStringLiteral(VELMORA_VERSION), VelmoraLog::boolean(m_platform.trust.isTrusted())));

    prepareEngine();
    m_savedWords.vocabulary(); // starts reading the dictionary

    m_permissionTimer = std::make_unique<QTimer>();
    // permissionPollInterval is multiplied by 1000, so it is read as seconds and the timer gets
    // milliseconds.
    m_permissionTimer->setInterval(int(permissionPollInterval * 1000));
    connect(m_permissionTimer.get(), &QTimer::timeout, this, weakly(&Controller::pollPermission));
    m_permissionTimer->start();

    const bool trusted = m_platform.trust.isTrusted();
    // `--preview` wins over everything else. Otherwise the home window opens on a first start or
    // whenever trust is missing. For example, a second start without trust shows home with
    // m_welcoming false and asks for permission.
    if (arguments.contains(QStringLiteral("--preview"))) {
        m_translation.showSample(arguments.contains(QStringLiteral("--expanded")));
    } else if (!m_preferences.defaults().value(hasLaunchedKey, false).toBool() || !trusted) {
        m_welcoming = !m_preferences.defaults().value(hasLaunchedKey, false).toBool();
        m_navigation.showHome();
        if (!trusted)
            m_selection.requestPermission();
    }
    // Written only after the checks above have read the old value, so a first start still sees
    // false.
    m_preferences.defaults().setValue(hasLaunchedKey, true);
    m_preferences.saveDefaults();
}

// Logs only real changes of trust, then stores the new value. The home window closes by itself
// only when trust has just been granted, the first-start welcome is not showing, and the model is
// ready.
void Controller::pollPermission()
{
    const bool trusted = m_platform.trust.isTrusted();
    const bool was = m_preferences.accessibilityGranted();
    if (trusted != was)
        VelmoraLog::write(LogCategory::workflow, LogLevel::standard,
                          QStringLiteral("accessibility_changed enabled=%1").arg(VelmoraLog::boolean(trusted)));
    const bool becameGranted = trusted && !was;
    m_preferences.setAccessibilityGranted(trusted);
    // The first start's welcome stays until the user closes it.
    if (becameGranted && !m_welcoming && m_engine->status().phase().kind == LocalModelStatus::Phase::Kind::ready)
        m_ui.hideHomeWindow();
}

void Controller::reopen()
{
    // A visible popup takes priority, so starting Velmora again does not cover it with the home
    // window.
    if (m_hasPopup && m_ui.isPopupVisible())
        return;
    m_navigation.showHome();
}

void Controller::run(Command command, Source source)
{
    switch (command) {
    case Command::read:
    case Command::replace:
    case Command::proofread:
        // While a quit is pending, the three workflow commands are ignored; the dictionary,
        // settings and quit still run.
        if (m_isQuitting)
            return;
        if (source == Source::menu)
            runFromMenu(command);
        else
            startWorkflow(command);
        break;
    case Command::vocabulary: m_navigation.showDictionary(); break;
    case Command::settings: m_navigation.showHome(); break;
    case Command::quit: requestQuit(); break;
    }
}

void Controller::startWorkflow(Command command)
{
    if (command == Command::proofread)
        m_proofreading.proofreadSelection();
    else
        m_translation.translateSelection(command == Command::replace);
}

void Controller::runFromMenu(Command command)
{
    // When another application is in front, the command acts on its selection directly.
    if (!m_platform.workspace.isOwn(m_platform.workspace.frontmostApplication())) {
        startWorkflow(command);
        return;
    }
    // Velmora's own window has the focus: give it back to the application
    // the user worked in, and run the command once that one is in front.
    const std::optional<RunningApplication> previous = m_navigation.previousApplication();
    // Gives up silently when there is no earlier application, when it is Velmora itself, or when
    // its process is no longer running.
    if (!previous || m_platform.workspace.isOwn(previous) ||
        !m_platform.workspace.runningApplication(previous->processId))
        return;
    m_ui.hideHomeWindow();
    m_ui.hideDictionaryWindow();
    // The task drops the command if focus could not be moved, if a newer request started
    // meanwhile, or if a quit began.
    const QUuid request = m_requests.current();
    // Not stored; the lifetime token lets the destructor's request_stop end the wait in
    // bringToFront.
    TaskHandle::start([this, request, previous, command, alive = m_lifetime.get_token()](std::stop_token)
                          -> QCoro::Task<> {
        const bool inFront = co_await m_navigation.bringToFront(*previous, alive);
        if (inFront && request == m_requests.current() && !m_isQuitting)
            startWorkflow(command);
    });
}

void Controller::retry()
{
    // Same priority as the popup's other retry paths: proofreading, an open failed meaning, open
    // failed examples, translating the source again, and otherwise closing the popup and showing
    // home.
    if (m_state.mode() == PopupState::Mode::proofreading)
        m_proofreading.retry();
    else if (m_state.meaningExpanded() && m_state.meaningError())
        m_learning.loadMeaning();
    else if (m_state.expanded() && m_state.examplesError())
        m_learning.loadExamples();
    else if (!m_state.source().isEmpty())
        m_translation.translateAgain(m_state.source());
    else {
        m_ui.dismissPopup(true);
        m_navigation.showHome();
    }
}

void Controller::registerShortcuts()
{
    std::optional<QString> warning;
    std::optional<QString> proofreadingWarning;
    m_preferences.setSessionOffersShortcuts(m_hotkeys.sessionOffersShortcuts());
    if (!m_preferences.sessionOffersShortcuts()) {
        // No combination is free or taken here, so the other warnings would mislead.
        warning = QStringLiteral("Этот сеанс не даёт приложениям общих сочетаний клавиш: назначь в настройках "
                                 "клавиатуры команды velmora --trigger read, replace и proofread.");
    } else {
        // Example: with the Alt style taken and Ctrl+Alt free, the preference switches to Ctrl+Alt
        // and the warning names Alt+T. If both fail, the general warning stays. A failing Ctrl+Alt
        // style gets no fallback.
        if (!m_hotkeys.registerStyle(m_preferences.shortcutStyle())) {
            warning = QStringLiteral("Не удалось зарегистрировать комбинации. Выбери другой вариант или освободи их "
                                     "в другом приложении.");
            // Only the Alt style falls back, to the Ctrl+Alt one.
            if (m_preferences.shortcutStyle() == ShortcutStyle::option &&
                m_hotkeys.registerStyle(ShortcutStyle::controlOption)) {
                m_preferences.setShortcutStyle(ShortcutStyle::controlOption);
                warning = QStringLiteral("Alt+T занят другим приложением. Используются Ctrl+Alt+T и Ctrl+Alt+Shift+T.");
            }
        }
        if (!m_hotkeys.proofreadingAvailable())
            proofreadingWarning =
                QStringLiteral("Сочетание для проверки английского занято. Проверка доступна через меню Velmora.");
    }
    // Both warnings are always written, so a value of nothing clears a warning left from an
    // earlier registration.
    m_preferences.setShortcutWarning(warning);
    m_preferences.setProofreadingShortcutWarning(proofreadingWarning);
    // Rebuilds the status menu only once launch has built it, so its shortcut labels follow any
    // fallback.
    if (m_hasStatusMenu)
        buildMenu();
}

void Controller::buildMenu()
{
    std::optional<ShortcutStyle> style;
    // With no session shortcuts, the menu gets no style and so shows no key combinations.
    if (m_preferences.sessionOffersShortcuts())
        style = m_preferences.shortcutStyle();
    m_ui.installStatusMenu(MenuLayout::statusMenu(style),
                           weakly<Command>([](Controller *controller, Command command) {
                               controller->run(command, Source::menu);
                           }));
    m_hasStatusMenu = true;
}

void Controller::prepareEngine()
{
    // Keeps at most one preparation running; a later call returns while the stored task exists.
    if (m_preparationTask)
        return;
    const QPointer<Controller> self(this);
    TaskHandle task = TaskHandle::start([this, self](std::stop_token stop) -> QCoro::Task<> {
        try {
            // Failures are swallowed, so the task always reaches the reset below, and another call
            // can then start preparation again.
            co_await m_engine->prepare(stop);
        } catch (...) {
            // The model status carries the failure to the home window.
        }
        if (self)
            m_preparationTask.reset();
    });
    // A model that is ready already ends the task before it could be stored.
    if (task.isRunning())
        m_preparationTask = std::move(task);
}

Controller::QuitAnswer Controller::beginQuit()
{
    // A second request during a pending quit starts nothing new and waits for the first one.
    if (m_isQuitting)
        return QuitAnswer::later;
    // Called even when the answer is "now"; a returned task means preparation is still running and
    // must be awaited.
    std::optional<SharedTask<void>> preparing = m_engine->shutdown();

    // A task that already ended is nothing to wait for.
    std::vector<TaskHandle> running = m_requests.running();
    // Quits at once only when there is no preparation to wait for, no running workflow and no
    // pending clipboard cleanup.
    if (!preparing && running.empty() && !m_selection.hasPendingClipboardCleanup())
        return QuitAnswer::now;

    // Set before the requests are renewed, so commands arriving from here on are refused by run.
    m_isQuitting = true;
    m_requests.renew();
    m_ui.dismissPopup(false);
    if (m_preparationTask)
        m_preparationTask->cancel();
    const QPointer<Controller> self(this);
    TaskHandle::start([this, self, preparing, running](std::stop_token) {
        return awaitRunningWork(self, preparing, running);
    });
    m_quitDeadline = TaskHandle::start([this, self](std::stop_token stop) { return quitAtDeadline(self, stop); });
    return QuitAnswer::later;
}

QCoro::Task<> Controller::awaitRunningWork(QPointer<Controller> self, std::optional<SharedTask<void>> preparing,
                                           std::vector<TaskHandle> workflows)
{
    // Waits in a fixed order: preparation, then each workflow in turn, then clipboard cleanup,
    // which is skipped if the controller is gone.
    if (preparing) {
        try {
            co_await preparing->wait();
        } catch (...) {
            // Ended, and that is all that matters here.
        }
    }
    for (const TaskHandle &workflow : workflows)
        co_await workflow.finished();
    if (!self)
        co_return;
    co_await m_selection.finishClipboardCleanup();
    if (self)
        finishQuit();
}

QCoro::Task<> Controller::quitAtDeadline(QPointer<Controller> self, std::stop_token stop)
{
    // The sleep result is false when stop is requested, which happens when finishQuit cancels the
    // deadline after the work ended first.
    const bool elapsed = co_await m_platform.clock.sleep(VelmoraClock::Offset{quitBudget}, stop);
    if (elapsed && self)
        finishQuit();
}

void Controller::finishQuit()
{
    // Both the waiting task and the deadline call this; clearing m_isQuitting makes only the first
    // one emit quitApproved.
    if (!m_isQuitting)
        return;
    m_isQuitting = false;
    if (m_quitDeadline)
        m_quitDeadline->cancel();
    emit quitApproved();
}

void Controller::requestQuit()
{
    // With nothing to wait for, the quit is approved at once; otherwise finishQuit emits it later.
    if (beginQuit() == QuitAnswer::now)
        emit quitApproved();
}

// Stops everything without waiting: requests are renewed, preparation is cancelled, the engine and
// hotkeys shut down, and permission polling stops.
void Controller::aboutToQuit()
{
    m_requests.renew();
    if (m_preparationTask)
        m_preparationTask->cancel();
    m_engine->shutdown();
    m_hotkeys.shutdown();
    if (m_permissionTimer)
        m_permissionTimer->stop();
}
