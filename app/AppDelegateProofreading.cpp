// The controller's proofreading workflow: read English text, show the
// corrected version with its explanation, and write the correction back.
#include "AppDelegate.h"

#include "engine/TranslationEngine.h"
#include "async/Cancellation.h"
#include "state/VelmoraError.h"

namespace {

// A program error keeps its own message; anything else reads as an unsafe
// correction.
QString proofreadingMessage(const std::exception_ptr &error)
{
    // Rethrows to pick the message by exception type.
    try {
        std::rethrow_exception(error);
    } catch (const VelmoraError &velmoraError) {
        return velmoraError.description();
    } catch (...) {
        return VelmoraError::proofreadingUnavailable().description();
    }
}

} // namespace

void AppDelegate::proofreadSelection()
{
    // No new workflow starts while a quit is pending.
    if (m_isTerminating)
        return;
    const std::optional<RunningApplication> source = beginShortcutRequest();
    const QUuid request = m_currentRequest;
    // The popup resets with empty source text and shows before the selection is read.
    m_state.resetForProofreading(QString());
    m_ui.showPopup(std::nullopt, false, true);
    // Uses the translation slot, so cancelRequests and the quit sequence treat proofreading like a
    // translation.
    m_translationTask = TaskHandle::start(
        [this, request, source](Stop stop) { return runProofreading(stop, request, source); });
}

QCoro::Task<> AppDelegate::runProofreading(Stop stop, QUuid request, std::optional<RunningApplication> source)
{
    try {
        co_await m_platform.clock.sleep(VelmoraClock::Offset{}, stop);
        const SelectedText selected = co_await m_selection.read(source, stop);
        if (!isCurrent(stop, request))
            co_return;
        // Kept so applyCorrection can write back into the same selection and application.
        m_pendingCorrection = selected;
        m_state.setSource(selected.text);
        m_state.setContext(selected.context);
        m_state.setCanApplyCorrection(true);
        // Moves the popup to the selection's anchor once it is known.
        m_ui.showPopup(selected.anchor, false, false);
        co_await completeProofreading(stop, selected.text, request);
    } catch (const CancellationError &) {
    } catch (...) {
        if (!stop.stop_requested() && request == m_currentRequest)
            m_state.setPhase(PopupState::Phase::makeFailure(proofreadingMessage(std::current_exception())));
    }
}

QCoro::Task<> AppDelegate::completeProofreading(Stop stop, QString text, QUuid request)
{
    // The result's corrected text goes into the translation field, which applyCorrection later
    // writes back.
    const ProofreadingResult result = co_await m_engine->proofread(text, m_preferences.readingLanguage(), stop);
    if (!isCurrent(stop, request))
        co_return;
    m_state.setTranslation(result.corrected);
    m_state.setProofreadingExplanation(result.explanation);
    m_state.setPhase(PopupState::Phase::makeReady());
}

void AppDelegate::retryProofreading()
{
    // cancelRequests clears the pending selection, so it and the popup's source and context are
    // copied first and restored after.
    const std::optional<SelectedText> kept = m_pendingCorrection;
    const QString source = m_state.source();
    const std::optional<QString> context = m_state.context();
    cancelRequests();
    m_pendingCorrection = kept;
    const QUuid request = m_currentRequest;
    m_state.resetForProofreading(source);
    m_state.setContext(context);
    // Apply is offered only when the original selection survived.
    m_state.setCanApplyCorrection(m_pendingCorrection.has_value());
    m_translationTask = TaskHandle::start(
        [this, request, source](Stop stop) { return runProofreadingRetry(stop, request, source); });
}

QCoro::Task<> AppDelegate::runProofreadingRetry(Stop stop, QUuid request, QString text)
{
    try {
        co_await completeProofreading(stop, text, request);
    } catch (const CancellationError &) {
    } catch (...) {
        // A retry failure always shows the generic message, unlike the first attempt's
        // proofreadingMessage.
        if (!stop.stop_requested() && request == m_currentRequest)
            m_state.setPhase(PopupState::Phase::makeFailure(VelmoraError::proofreadingUnavailable().description()));
    }
}

void AppDelegate::applyCorrection()
{
    // Applies only to a ready proofreading result, once, not while a write runs and only with a
    // stored selection.
    if (m_state.mode() != PopupState::Mode::proofreading || m_state.phase() != PopupState::Phase::makeReady() ||
        m_state.applyingCorrection() || m_state.correctionApplied() || !m_pendingCorrection)
        return;
    const QUuid request = m_currentRequest;
    const QString corrected = m_state.translation();
    const SelectedText target = *m_pendingCorrection;
    // Set before the task starts so a second click hits the guard above.
    m_state.setApplyingCorrection(true);
    m_state.setNotice(std::nullopt);
    m_translationTask = TaskHandle::start([this, request, corrected, target](Stop stop) {
        return runCorrection(stop, request, corrected, target);
    });
}

QCoro::Task<> AppDelegate::runCorrection(Stop stop, QUuid request, QString corrected, SelectedText target)
{
    try {
        // The user clicked the popup, so Velmora is in front: give the focus
        // back to the field first.
        if (isOwnApplication(m_platform.workspace.frontmostApplication())) {
            m_platform.workspace.activate(target.application);
            // Up to 12 checks of 0.025 s; if the field's application never comes to the front, the
            // write still proceeds.
            for (int check = 0; check < activationChecks; ++check) {
                checkCancellation(stop);
                if (isFrontmost(target.application))
                    break;
                co_await m_platform.clock.sleep(VelmoraClock::Offset{activationPause}, stop);
            }
        }
        // Compared without throwing; a cancelled stop is caught by the next suspension.
        if (request != m_currentRequest)
            co_return;
        co_await m_selection.replace(target, corrected, stop);
        if (!isCurrent(stop, request))
            co_return;
        m_state.setApplyingCorrection(false);
        m_state.setCorrectionApplied(true);
        // The popup closes only after a successful write; a failure keeps it open with a notice.
        m_ui.dismissPopup(false);
    } catch (const CancellationError &) {
    } catch (...) {
        if (!stop.stop_requested() && request == m_currentRequest) {
            m_state.setApplyingCorrection(false);
            m_state.setNotice(describeError(std::current_exception()));
        }
    }
}
