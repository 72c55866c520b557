// The controller's translation workflows: read and translate, translate and
// replace, translating the shown text again, copy, and the built-in sample.
#include "AppDelegate.h"

#include "engine/TranslationEngine.h"
#include "async/Cancellation.h"
#include "selection/UnicodeText.h"
#include "state/VelmoraError.h"
#include "vocabulary/VocabularyStore.h"

#include <QDateTime>

// Picks the target language by mode: replacing writes in the writing language, reading translates
// into the reading language. It then clears the popup state, shows the loading popup with no
// anchor, logs how long that took, and stores the started task in m_translationTask.
void AppDelegate::translateSelection(bool replace)
{
    if (m_isTerminating)
        return;
    // Captured once, so the loading log here and the replacement_completed log in runTranslation
    // both measure from the same moment.
    const VelmoraClock::Instant started = m_platform.clock.now();
    const std::optional<RunningApplication> source = beginShortcutRequest();
    // Read after beginShortcutRequest has cancelled earlier requests; the task compares this
    // identifier with m_currentRequest to learn whether it has been superseded.
    const QUuid request = m_currentRequest;
    const AppLanguage target = replace ? m_preferences.writingLanguage() : m_preferences.readingLanguage();
    // Set to the reading language in both modes, even when the translation itself goes into the
    // writing language.
    m_nativeForExamples = m_preferences.readingLanguage();
    m_state.reset(QString(), target, replace);
    m_ui.showPopup(std::nullopt, false, true);
    // Falls back to "unknown" when there is no frontmost application or its identifier is empty.
    const QString sourceApp = source && !source->identifier.isEmpty() ? source->identifier : QStringLiteral("unknown");
    logWorkflow(LogLevel::info, QStringLiteral("loading_window_presented duration=%1 replacement=%2 source_app=%3")
                                    .arg(started.duration(m_platform.clock.now()).description(),
                                         VelmoraLog::boolean(replace), sourceApp));
    m_translationTask = TaskHandle::start([this, request, source, replace, target, started](Stop stop) {
        return runTranslation(stop, request, source, replace, target, started);
    });
}

// Works in two phases. The first try block reads the selection and translates it; in read mode it
// ends there in the ready phase. Only replace mode reaches the second block, which writes the
// translation over the selection. A failure in the first phase becomes a failure popup through
// failTranslation, while a failure to replace keeps the translation on screen with a notice.
QCoro::Task<> AppDelegate::runTranslation(Stop stop, QUuid request, std::optional<RunningApplication> source,
                                          bool replace, AppLanguage target, VelmoraClock::Instant started)
{
    SelectedText selected;
    TranslationResult result;
    // Names the step for the workflow_failed log, and is switched to "translation" just before the
    // engine call.
    QString stage = QStringLiteral("selection");
    try {
        // Lets the loading popup draw before the selection is read.
        co_await m_platform.clock.sleep(VelmoraClock::Offset{}, stop);
        selected = co_await m_selection.read(source, stop);
        // Checked after every await: once the task is stopped or a newer request has started, it
        // returns without touching the shared popup state.
        if (!isCurrent(stop, request))
            co_return;
        m_state.setSource(selected.text);
        m_state.setContext(selected.context);
        m_ui.showPopup(selected.anchor, false, false);
        logWorkflow(LogLevel::info,
                    QStringLiteral("selection_read characters=%1").arg(UnicodeText::characterCount(selected.text)));

        stage = QStringLiteral("translation");
        // Kept out of the co_await expression: GCC 12 destroys a temporary
        // made by ?: inside it twice.
        std::optional<QString> context;
        // Only read mode sends the surrounding context to the engine; replace mode translates the
        // bare selected text.
        if (!replace)
            context = selected.context;
        result = co_await m_engine->translate(selected.text, target, context, stop);
        if (!isCurrent(stop, request))
            co_return;
        m_state.setTranslation(result.translation);
        m_state.setSourceLanguage(result.sourceLanguage);
        // The saved mark is settled before the ready phase, so the popup never shows ready with a
        // stale save state.
        co_await refreshSavedStatus(stop);
        if (!isCurrent(stop, request))
            co_return;
        if (!replace) {
            m_state.setPhase(PopupState::Phase::makeReady());
            co_return;
        }
    } catch (const CancellationError &) {
        co_return;
    } catch (...) {
        // Errors from a stopped or superseded request are dropped, so they cannot overwrite the
        // popup of the request that replaced them.
        if (!stop.stop_requested() && request == m_currentRequest)
            failTranslation(std::current_exception(), stage);
        co_return;
    }

    try {
        // Reached only in replace mode, because read mode has already returned after its ready
        // phase.
        co_await m_selection.replace(selected, result.translation, stop);
        if (!isCurrent(stop, request))
            co_return;
    } catch (const CancellationError &) {
        co_return;
    } catch (...) {
        if (stop.stop_requested())
            co_return;
        const QString reason = describeError(std::current_exception());
        logWorkflow(LogLevel::info, QStringLiteral("replacement_failed reason=%1").arg(reason));
        // The popup falls back to a normal ready translation at the selection's anchor, with the
        // error as a notice, so the text can still be copied.
        m_state.setReplacing(false);
        m_state.setPhase(PopupState::Phase::makeReady());
        m_state.setNotice(reason);
        m_ui.showPopup(selected.anchor, false, false);
        co_return;
    }
    m_state.setPhase(PopupState::Phase::makeReady());
    // After a successful replacement the popup goes away, because the translation is now in the
    // application itself.
    m_ui.dismissPopup(false);
    logWorkflow(LogLevel::info, QStringLiteral("replacement_completed duration=%1")
                                    .arg(started.duration(m_platform.clock.now()).description()));
}

// The frontmost application is read before Velmora's home and dictionary windows are hidden, and
// after earlier requests are cancelled and the popup is dismissed.
std::optional<RunningApplication> AppDelegate::beginShortcutRequest()
{
    cancelRequests();
    m_ui.dismissPopup(false);
    std::optional<RunningApplication> source = m_platform.workspace.frontmostApplication();
    m_ui.hideHomeWindow();
    m_ui.hideDictionaryWindow();
    return source;
}

void AppDelegate::failTranslation(const std::exception_ptr &error, const QString &stage)
{
    const QString reason = describeError(error);
    logWorkflow(LogLevel::info, QStringLiteral("workflow_failed stage=%1 reason=%2").arg(stage, reason));
    m_state.setReplacing(false);
    m_state.setPhase(PopupState::Phase::makeFailure(reason));
    m_ui.showPopup(std::nullopt, false, false);
    // When the platform reports no trust, the settings open next to the failure popup.
    if (!m_platform.trust.isTrusted())
        showSettings();
}

void AppDelegate::retry()
{
    // Priority order: proofreading mode, then a failed meaning that is open, then failed examples
    // that are open, then translating the current source again; with no source it falls back to
    // settings.
    if (m_state.mode() == PopupState::Mode::proofreading)
        retryProofreading();
    else if (m_state.meaningExpanded() && m_state.meaningError())
        loadMeaning();
    else if (m_state.expanded() && m_state.examplesError())
        loadExamples();
    else if (!m_state.source().isEmpty())
        translateSampleText(m_state.source());
    else {
        m_ui.dismissPopup(true);
        showSettings();
    }
}

void AppDelegate::translateSampleText(const QString &text)
{
    // The context is read before beginTranslationRetry and set again after it, so the state keeps
    // the same context the task passes to the engine.
    const std::optional<QString> context = m_state.context();
    cancelRequests();
    const QUuid request = m_currentRequest;
    m_nativeForExamples = m_preferences.readingLanguage();
    const AppLanguage target = m_state.beginTranslationRetry();
    m_state.setContext(context);
    m_translationTask = TaskHandle::start([this, request, text, target, context](Stop stop) {
        return runSampleTranslation(stop, request, text, target, context);
    });
}

// Same as the read path of runTranslation without reading a selection. Cancellation is silent, and
// other errors only set the failure phase, with no log and no popup shown again.
QCoro::Task<> AppDelegate::runSampleTranslation(Stop stop, QUuid request, QString text, AppLanguage target,
                                                std::optional<QString> context)
{
    try {
        const TranslationResult result = co_await m_engine->translate(text, target, context, stop);
        if (!isCurrent(stop, request))
            co_return;
        m_state.setTranslation(result.translation);
        m_state.setSourceLanguage(result.sourceLanguage);
        co_await refreshSavedStatus(stop);
        if (!isCurrent(stop, request))
            co_return;
        m_state.setPhase(PopupState::Phase::makeReady());
    } catch (const CancellationError &) {
    } catch (...) {
        if (!stop.stop_requested() && request == m_currentRequest)
            m_state.setPhase(PopupState::Phase::makeFailure(describeError(std::current_exception())));
    }
}

void AppDelegate::copyTranslation()
{
    // Writes the translation as UTF-8 plain text, then raises the copied flag for copiedFeedback.
    m_platform.clipboard.write({ClipboardItem{{ClipboardFormat::plainText, m_state.translation().toUtf8()}}});
    m_state.setCopied(true);
    const QUuid request = m_currentRequest;
    const QPointer<AppDelegate> self(this);
    // Not stored: a new request does not cancel it, its stale identifier does.
    TaskHandle::start([this, self, request](Stop) { return resetCopiedLater(self, request); });
}

QCoro::Task<> AppDelegate::resetCopiedLater(QPointer<AppDelegate> self, QUuid request)
{
    // The empty stop token means nothing cancels this sleep; the QPointer check covers a delegate
    // destroyed in the meantime, and the request check leaves alone a flag that belongs to a newer
    // request.
    co_await m_platform.clock.sleep(VelmoraClock::Offset{copiedFeedback}, {});
    if (self && request == m_currentRequest)
        m_state.setCopied(false);
}

// Fills the popup with a fixed English-to-Russian sample in the ready phase, marked as a demo,
// without calling the engine or reading any selection.
void AppDelegate::showDemo(bool expanded)
{
    cancelRequests();
    m_ui.hideHomeWindow();
    m_state.reset(QStringLiteral("let’s call it a day"), AppLanguage::russian, false);
    m_state.setPhase(PopupState::Phase::makeReady());
    m_state.setIsDemo(true);
    m_state.setTranslation(QStringLiteral("Давай на сегодня закончим"));
    m_state.setSourceLanguage(QStringLiteral("en"));
    m_state.setExamples({
        {QStringLiteral("We’ve finished the report. Let’s call it a day."),
         QStringLiteral("Мы закончили отчёт. Давай на сегодня всё.")},
        {QStringLiteral("It’s getting late — shall we call it a day?"),
         QStringLiteral("Уже поздно — может, на сегодня закончим?")},
        {QStringLiteral("Let’s call it a day and pick this up tomorrow."),
         QStringLiteral("Давай закончим и вернёмся к этому завтра.")},
    });
    m_state.setExpanded(expanded);
    m_ui.showPopup(std::nullopt, true, false);
}

QCoro::Task<> AppDelegate::refreshSavedStatus(Stop stop)
{
    // The mark waits for the dictionary's read.
    const VocabularyStore &store = vocabulary();
    // Awaited before the lookup, so the store is queried only after its load has finished or the
    // wait has thrown on stop.
    co_await m_vocabularyLoad->finished(stop);
    // The lookup gets a freshly built entry that carries a new id and the current source,
    // translation and context.
    const std::optional<VocabularyEntry> saved = store.entry(currentVocabularyEntry());
    m_state.setSavedEntryID(saved ? std::optional<QUuid>(saved->id) : std::nullopt);
}

VocabularyEntry AppDelegate::currentVocabularyEntry()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    VocabularyEntry entry;
    entry.id = QUuid::createUuid();
    entry.source = m_state.source();
    entry.translation = m_state.translation();
    entry.sourceLanguage = m_state.sourceLanguage();
    // The state's target language is lowercased and parsed; a value that is not recognized falls
    // back to the reading language.
    entry.targetLanguage =
        AppLanguage::fromRawValue(m_state.targetLanguage().toLower()).value_or(m_preferences.readingLanguage());
    entry.context = m_state.context();
    entry.meaning = m_state.meaning();
    entry.examples = m_state.examples();
    // Both timestamps take the same UTC instant, so a new entry starts with createdAt equal to
    // updatedAt.
    entry.createdAt = now;
    entry.updatedAt = now;
    return entry;
}
