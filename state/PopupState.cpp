/*
 * Implements the popup model's setters and its reset workflows. Each setter hands its field and
 * signal to assign, which writes and then emits, so a signal fires on every call. reset writes all
 * 23 properties once in a fixed order. resetForProofreading and beginTranslationRetry run reset
 * first and then adjust mode, source language or target on top of it.
 */
#include "PopupState.h"

#include "state/Assign.h"

PopupState::PopupState(QObject *parent) : QObject(parent) {}

void PopupState::setPhase(const Phase &phase) { assign(this, m_phase, phase, &PopupState::phaseChanged); }
void PopupState::setSource(const QString &source) { assign(this, m_source, source, &PopupState::sourceChanged); }
void PopupState::setTranslation(const QString &translation) { assign(this, m_translation, translation, &PopupState::translationChanged); }
void PopupState::setSourceLanguage(const QString &language) { assign(this, m_sourceLanguage, language, &PopupState::sourceLanguageChanged); }
void PopupState::setTargetLanguage(const QString &language) { assign(this, m_targetLanguage, language, &PopupState::targetLanguageChanged); }
void PopupState::setContext(const std::optional<QString> &context) { assign(this, m_context, context, &PopupState::contextChanged); }
void PopupState::setMode(Mode mode) { assign(this, m_mode, mode, &PopupState::modeChanged); }
void PopupState::setMeaning(const std::optional<QString> &meaning) { assign(this, m_meaning, meaning, &PopupState::meaningChanged); }
void PopupState::setMeaningExpanded(bool expanded) { assign(this, m_meaningExpanded, expanded, &PopupState::meaningExpandedChanged); }
void PopupState::setMeaningLoading(bool loading) { assign(this, m_meaningLoading, loading, &PopupState::meaningLoadingChanged); }
void PopupState::setMeaningError(const std::optional<QString> &error) { assign(this, m_meaningError, error, &PopupState::meaningErrorChanged); }
void PopupState::setProofreadingExplanation(const QString &explanation)
{
    assign(this, m_proofreadingExplanation, explanation, &PopupState::proofreadingExplanationChanged);
}
void PopupState::setCorrectionApplied(bool applied) { assign(this, m_correctionApplied, applied, &PopupState::correctionAppliedChanged); }
void PopupState::setApplyingCorrection(bool applying) { assign(this, m_applyingCorrection, applying, &PopupState::applyingCorrectionChanged); }
void PopupState::setCanApplyCorrection(bool possible) { assign(this, m_canApplyCorrection, possible, &PopupState::canApplyCorrectionChanged); }
void PopupState::setSavedEntryID(const std::optional<QUuid> &id) { assign(this, m_savedEntryID, id, &PopupState::savedEntryIDChanged); }
void PopupState::setExamples(const QList<UsageExample> &examples) { assign(this, m_examples, examples, &PopupState::examplesChanged); }
void PopupState::setExpanded(bool expanded) { assign(this, m_expanded, expanded, &PopupState::expandedChanged); }
void PopupState::setExamplesLoading(bool loading) { assign(this, m_examplesLoading, loading, &PopupState::examplesLoadingChanged); }
void PopupState::setExamplesError(const std::optional<QString> &error) { assign(this, m_examplesError, error, &PopupState::examplesErrorChanged); }
void PopupState::setNotice(const std::optional<QString> &notice) { assign(this, m_notice, notice, &PopupState::noticeChanged); }
void PopupState::setCopied(bool copied) { assign(this, m_copied, copied, &PopupState::copiedChanged); }
void PopupState::setIsDemo(bool demo) { assign(this, m_isDemo, demo, &PopupState::isDemoChanged); }

void PopupState::setReplacing(bool replacing)
{
    // False maps to translation even when the current mode is proofreading, so this setter can
    // leave proofreading but never enter it.
    setMode(replacing ? Mode::replacement : Mode::translation);
}

// Each of the 23 properties is set exactly once below, so every changed signal fires once per
// reset, even for a value that was already equal.
void PopupState::reset(const QString &text, AppLanguage target, bool replacing)
{
    // Observers see the assignments in exactly this order.
    setSource(text);
    setTranslation(QString());
    setSourceLanguage(QStringLiteral("AUTO"));
    // Stored upper-cased, so a raw value "de" appears as "DE"; beginTranslationRetry lowercases it
    // again before looking it up.
    setTargetLanguage(target.rawValue().toUpper());
    // A fresh loading phase carries an empty message.
    setPhase(Phase::makeLoading());
    setExamples({});
    setExpanded(false);
    setExamplesLoading(false);
    setExamplesError(std::nullopt);
    setNotice(std::nullopt);
    // Writes replacement or translation, so a proofreading mode left from an earlier request is
    // cleared here.
    setReplacing(replacing);
    setCopied(false);
    setIsDemo(false);
    setContext(std::nullopt);
    setMeaning(std::nullopt);
    setMeaningExpanded(false);
    setMeaningLoading(false);
    setMeaningError(std::nullopt);
    setProofreadingExplanation(QString());
    setCorrectionApplied(false);
    setApplyingCorrection(false);
    setSavedEntryID(std::nullopt);
    setCanApplyCorrection(false);
}

void PopupState::resetForProofreading(const QString &text)
{
    // The English target and translation mode from reset are followed by more writes, so observers
    // see modeChanged twice (translation, then proofreading) and sourceLanguageChanged twice
    // ("AUTO", then "en").
    reset(text, AppLanguage::english, false);
    setMode(Mode::proofreading);
    // Lower-case "en", unlike the "AUTO" marker and the upper-case target codes that reset writes.
    setSourceLanguage(QStringLiteral("en"));
}

AppLanguage PopupState::beginTranslationRetry()
{
    // The target was stored upper-case and fromRawValue is case-sensitive, so it is lowercased
    // first; a value no language matches, such as one written directly through setTargetLanguage,
    // falls back to Russian.
    const AppLanguage target = AppLanguage::fromRawValue(m_targetLanguage.toLower()).value_or(AppLanguage::russian);
    // Passing false drops replacement or proofreading mode; reset rewrites the same source text
    // and clears the translation, examples, meaning and correction state.
    reset(m_source, target, false);
    return target;
}
