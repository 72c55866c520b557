/*
 * Runs the popup's translation requests on the main thread. translateSelection and translateAgain
 * start coroutines under the shared RequestScope. After each await a step checks isCurrent, so a
 * request that was superseded meanwhile stops touching the popup state. Failures come back through
 * the scope's error callback. A shared Progress records how far a selection read got, so fail can
 * tell a replacement failure, which keeps the translation, from an earlier failure. The
 * copied-mark reset runs outside the scope and is ended by the workflow's own stop source.
 */
#include "TranslationWorkflow.h"

#include "app/LearningWorkflow.h"
#include "app/Navigation.h"
#include "app/SavedWords.h"
#include "app/UserInterface.h"
#include "engine/TranslationEngine.h"
#include "platform/Log.h"
#include "selection/SelectionService.h"
#include "selection/UnicodeText.h"
#include "state/PopupState.h"
#include "state/Preferences.h"
#include "state/VelmoraError.h"

namespace {

void logWorkflow(const QString &message) { VelmoraLog::write(LogCategory::workflow, LogLevel::info, message); }

} // namespace

TranslationWorkflow::TranslationWorkflow(const Platform &platform, UserInterface &ui, PopupState &state,
                                         RequestScope &scope, Preferences &preferences, TranslationEngine &engine,
                                         SelectionService &selection, SavedWords &savedWords,
                                         LearningWorkflow &learning, Navigation &navigation)
    : m_platform(platform),
      m_ui(ui),
      m_state(state),
      m_scope(scope),
      m_preferences(preferences),
      m_engine(engine),
      m_selection(selection),
      m_savedWords(savedWords),
      m_learning(learning),
      m_navigation(navigation)
{
}

// Ends the sleeps started by resetCopiedLater, which wait on this source's token, so none of them
// resets the mark after the workflow is gone.
TranslationWorkflow::~TranslationWorkflow() { m_lifetime.request_stop(); }

void TranslationWorkflow::translateSelection(bool replace)
{
    const VelmoraClock::Instant started = m_platform.clock.now();
    const std::optional<RunningApplication> source = m_navigation.beginShortcutRequest();
    // A replacement goes back into the user's field, so it targets the writing language. A plain
    // read targets the reading language.
    const AppLanguage target = replace ? m_preferences.writingLanguage() : m_preferences.readingLanguage();
    m_learning.setNativeLanguage(m_preferences.readingLanguage());
    // The popup is cleared with an empty source before the selection is known, and then shown at
    // its loading size at the pointer.
    m_state.reset(QString(), target, replace);
    m_ui.showPopup(std::nullopt, false, true);
    const QString sourceApp = source && !source->identifier.isEmpty() ? source->identifier : QStringLiteral("unknown");
    logWorkflow(QStringLiteral("loading_window_presented duration=%1 replacement=%2 source_app=%3")
                    .arg(started.duration(m_platform.clock.now()).description(), VelmoraLog::boolean(replace),
                         sourceApp));
    // Shared by the coroutine and the error callback, so fail sees the stage and selection the
    // read had reached, even after the coroutine frame is gone.
    const auto progress = std::make_shared<Progress>();
    m_scope.start(
        [this, progress, source, replace, target, started](RequestScope::Run run) {
            return read(run, progress, source, replace, target, started);
        },
        [this, progress](const std::exception_ptr &error) { fail(error, *progress); });
}

QCoro::Task<> TranslationWorkflow::read(RequestScope::Run run, std::shared_ptr<Progress> progress,
                                        std::optional<RunningApplication> source, bool replace, AppLanguage target,
                                        VelmoraClock::Instant started)
{
    // Lets the loading popup draw before the selection is read.
    co_await m_platform.clock.sleep(VelmoraClock::Offset{}, run.stop);
    // Kept in progress so that a failed replacement can still show the popup at the selection's
    // anchor.
    progress->selected = co_await m_selection.read(source, run.stop);
    const SelectedText &selected = progress->selected;
    // A newer request may have started while the selection was read; if so, this one leaves the
    // popup alone.
    if (!m_scope.isCurrent(run))
        co_return;
    m_state.setSource(selected.text);
    m_state.setContext(selected.context);
    m_ui.showPopup(selected.anchor, false, false);
    logWorkflow(QStringLiteral("selection_read characters=%1").arg(UnicodeText::characterCount(selected.text)));

    progress->stage = Stage::translation;
    // Kept out of the co_await expression: GCC 12 destroys a temporary made
    // by ?: inside it twice.
    std::optional<QString> context;
    // Surrounding context goes to the engine only for reading; a replacement translates the
    // selected text alone.
    if (!replace)
        context = selected.context;
    const TranslationResult result = co_await m_engine.translate(selected.text, target, context, run.stop);
    // showResult awaits the dictionary as well, so it checks again whether this request is still
    // current.
    if (!m_scope.isCurrent(run) || !co_await showResult(run, result))
        co_return;
    // A plain read ends here with the popup ready and still shown; only a replacement goes on.
    if (!replace) {
        m_state.setPhase(PopupState::Phase::makeReady());
        co_return;
    }

    progress->stage = Stage::replacement;
    co_await m_selection.replace(selected, result.translation, run.stop);
    if (!m_scope.isCurrent(run))
        co_return;
    m_state.setPhase(PopupState::Phase::makeReady());
    // Hidden without cancel, so the popup's onDismiss does not run after a successful replacement.
    m_ui.dismissPopup(false);
    logWorkflow(QStringLiteral("replacement_completed duration=%1")
                    .arg(started.duration(m_platform.clock.now()).description()));
}

QCoro::Task<bool> TranslationWorkflow::showResult(RequestScope::Run run, TranslationResult result)
{
    m_state.setTranslation(result.translation);
    m_state.setSourceLanguage(result.sourceLanguage);
    co_await m_savedWords.refreshMark(run.stop);
    co_return m_scope.isCurrent(run);
}

void TranslationWorkflow::fail(const std::exception_ptr &error, const Progress &progress)
{
    const QString reason = describeError(error);
    // Every failure clears the replacing flag, whichever stage it came from.
    m_state.setReplacing(false);
    if (progress.stage == Stage::replacement) {
        // The translation stands; the field keeps the user's text.
        logWorkflow(QStringLiteral("replacement_failed reason=%1").arg(reason));
        m_state.setPhase(PopupState::Phase::makeReady());
        m_state.setNotice(reason);
        m_ui.showPopup(progress.selected.anchor, false, false);
        return;
    }
    // The replacement stage returned above, so only selection and translation can reach this
    // point.
    const QString stage = progress.stage == Stage::selection ? QStringLiteral("selection") : QStringLiteral("translation");
    logWorkflow(QStringLiteral("workflow_failed stage=%1 reason=%2").arg(stage, reason));
    m_state.setPhase(PopupState::Phase::makeFailure(reason));
    m_ui.showPopup(std::nullopt, false, false);
    if (!m_platform.trust.isTrusted())
        m_navigation.showHome();
}

void TranslationWorkflow::translateAgain(const QString &text)
{
    // Captured before the retry resets the request, and set again afterwards, so the engine gets
    // the same context and the popup state keeps it.
    const std::optional<QString> context = m_state.context();
    m_scope.renew();
    m_learning.setNativeLanguage(m_preferences.readingLanguage());
    const AppLanguage target = m_state.beginTranslationRetry();
    m_state.setContext(context);
    m_scope.start(
        [this, text, target, context](RequestScope::Run run) { return translateText(run, text, target, context); },
        [this](const std::exception_ptr &error) {
            // Unlike fail, a retry failure only switches the popup to its failure phase; it
            // neither logs nor moves the popup.
            m_state.setPhase(PopupState::Phase::makeFailure(describeError(error)));
        });
}

QCoro::Task<> TranslationWorkflow::translateText(RequestScope::Run run, QString text, AppLanguage target,
                                                 std::optional<QString> context)
{
    const TranslationResult result = co_await m_engine.translate(text, target, context, run.stop);
    if (!m_scope.isCurrent(run) || !co_await showResult(run, result))
        co_return;
    m_state.setPhase(PopupState::Phase::makeReady());
}

void TranslationWorkflow::copy()
{
    m_platform.clipboard.write({ClipboardItem{{ClipboardFormat::plainText, m_state.translation().toUtf8()}}});
    m_state.setCopied(true);
    // The request that is current at copy time; if another request becomes current before the
    // delay ends, the mark is left as that request set it.
    const QUuid request = m_scope.current();
    // Outside the scope: a new request does not cancel it, its stale
    // identifier does.
    TaskHandle::start([this, request, alive = m_lifetime.get_token()](std::stop_token) {
        return resetCopiedLater(request, alive);
    });
}

QCoro::Task<> TranslationWorkflow::resetCopiedLater(QUuid request, std::stop_token alive)
{
    // The mark is cleared only when the full 1.5 s elapsed and the same request is still current;
    // a wait ended by the workflow's stop source clears nothing.
    const bool elapsed = co_await m_platform.clock.sleep(VelmoraClock::Offset{copiedFeedback}, alive);
    if (elapsed && request == m_scope.current())
        m_state.setCopied(false);
}

void TranslationWorkflow::showSample(bool examplesOpen)
{
    m_scope.renew();
    m_ui.hideHomeWindow();
    // Fixed sample content: the popup state is filled directly with the expression, its Russian
    // translation and three examples, and the engine is not called.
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
    m_state.setExpanded(examplesOpen);
    // Centred with no anchor, unlike a real read, which follows the selection's anchor.
    m_ui.showPopup(std::nullopt, true, false);
}
