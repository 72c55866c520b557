/*
 * Runs proofreading as tasks under the request scope. proofreadSelection shows the popup and
 * starts read, which captures the selection, keeps it as the target for that request, and then
 * calls proofread to put the engine's result into the popup state. retry reruns only the engine
 * step and carries the target over to the fresh request. applyCorrection starts correct, which
 * brings the source application forward and replaces the selection. After each suspension, a step
 * that finds its request stale returns without touching the state.
 */
#include "ProofreadingWorkflow.h"

#include "app/Navigation.h"
#include "app/UserInterface.h"
#include "engine/TranslationEngine.h"
#include "selection/SelectionService.h"
#include "state/PopupState.h"
#include "state/Preferences.h"
#include "state/VelmoraError.h"

ProofreadingWorkflow::ProofreadingWorkflow(const Platform &platform, UserInterface &ui, PopupState &state,
                                           RequestScope &scope, Preferences &preferences, TranslationEngine &engine,
                                           SelectionService &selection, Navigation &navigation)
    : m_platform(platform),
      m_ui(ui),
      m_state(state),
      m_scope(scope),
      m_preferences(preferences),
      m_engine(engine),
      m_selection(selection),
      m_navigation(navigation)
{
}

bool ProofreadingWorkflow::hasPendingCorrection() const
{
    // A target counts only for the request that read it. After any renew, this returns false even
    // though m_pending is still set.
    return m_pending && m_pending->request == m_scope.current();
}

void ProofreadingWorkflow::proofreadSelection()
{
    const std::optional<RunningApplication> source = m_navigation.beginShortcutRequest();
    m_state.resetForProofreading(QString());
    // The popup is shown before the selection is read; read shows it again at the selection's
    // anchor.
    m_ui.showPopup(std::nullopt, false, true);
    m_scope.start([this, source](RequestScope::Run run) { return read(run, source); },
                  [this](const std::exception_ptr &error) {
                      // A program error keeps its own message; anything else
                      // reads as an unsafe correction.
                      m_state.setPhase(PopupState::Phase::makeFailure(
                          VelmoraError::describe(error, VelmoraError::proofreadingUnavailable())));
                  });
}

QCoro::Task<> ProofreadingWorkflow::read(RequestScope::Run run, std::optional<RunningApplication> source)
{
    // A zero-length sleep suspends once before the selection is read.
    co_await m_platform.clock.sleep(VelmoraClock::Offset{}, run.stop);
    const SelectedText selected = co_await m_selection.read(source, run.stop);
    // A stop throws CancellationError here; a request that is no longer current returns without
    // writing anything.
    if (!m_scope.isCurrent(run))
        co_return;
    // The target is stored before the engine call, so a retry during proofreading still knows the
    // field.
    m_pending = PendingCorrection{run.request, selected};
    m_state.setSource(selected.text);
    m_state.setContext(selected.context);
    m_state.setCanApplyCorrection(true);
    m_ui.showPopup(selected.anchor, false, false);
    co_await proofread(run, selected.text);
}

QCoro::Task<> ProofreadingWorkflow::proofread(RequestScope::Run run, QString text)
{
    const ProofreadingResult result = co_await m_engine.proofread(text, m_preferences.readingLanguage(), run.stop);
    if (!m_scope.isCurrent(run))
        co_return;
    m_state.setTranslation(result.corrected);
    m_state.setProofreadingExplanation(result.explanation);
    m_state.setPhase(PopupState::Phase::makeReady());
}

void ProofreadingWorkflow::retry()
{
    // The target must be captured before renew, because renew changes the current request and
    // hasPendingCorrection would then report false.
    const std::optional<SelectedText> kept =
        hasPendingCorrection() ? std::optional<SelectedText>(m_pending->target) : std::nullopt;
    const QString source = m_state.source();
    const std::optional<QString> context = m_state.context();
    m_scope.renew();
    m_pending.reset();
    // The kept target is rebound to the new request's id so it still counts. Without a kept
    // target, the new request has none and applying stays disabled.
    if (kept)
        m_pending = PendingCorrection{m_scope.current(), *kept};
    m_state.resetForProofreading(source);
    m_state.setContext(context);
    m_state.setCanApplyCorrection(kept.has_value());
    m_scope.start([this, source](RequestScope::Run run) { return proofread(run, source); },
                  [this](const std::exception_ptr &) {
                      m_state.setPhase(
                          PopupState::Phase::makeFailure(VelmoraError::proofreadingUnavailable().description()));
                  });
}

void ProofreadingWorkflow::applyCorrection()
{
    // Applying goes on only in proofreading mode with a ready result, with no write in flight or
    // already done, and with a target for the current request. A repeated click is therefore
    // ignored.
    if (m_state.mode() != PopupState::Mode::proofreading || m_state.phase() != PopupState::Phase::makeReady() ||
        m_state.applyingCorrection() || m_state.correctionApplied() || !hasPendingCorrection())
        return;
    const QString corrected = m_state.translation();
    const SelectedText target = m_pending->target;
    m_state.setApplyingCorrection(true);
    m_state.setNotice(std::nullopt);
    // The write starts without renewing, so it runs under the same request as the finished
    // proofreading.
    m_scope.start([this, corrected, target](RequestScope::Run run) { return correct(run, corrected, target); },
                  [this](const std::exception_ptr &error) {
                      // On failure, the in-flight flag is cleared so the user can try again, and
                      // the error shows as a notice while the popup stays open.
                      m_state.setApplyingCorrection(false);
                      m_state.setNotice(describeError(error));
                  });
}

QCoro::Task<> ProofreadingWorkflow::correct(RequestScope::Run run, QString corrected, SelectedText target)
{
    // The user clicked the popup, so Velmora is in front: give the focus
    // back to the field first.
    if (m_platform.workspace.isOwn(m_platform.workspace.frontmostApplication()))
        co_await m_navigation.bringToFront(target.application, run.stop);
    // The result of bringToFront is not checked. The replace is attempted either way, unless the
    // request was renewed meanwhile.
    if (run.request != m_scope.current())
        co_return;
    co_await m_selection.replace(target, corrected, run.stop);
    if (!m_scope.isCurrent(run))
        co_return;
    // After a successful write, correctionApplied blocks further applies and the popup closes.
    m_state.setApplyingCorrection(false);
    m_state.setCorrectionApplied(true);
    m_ui.dismissPopup(false);
}
