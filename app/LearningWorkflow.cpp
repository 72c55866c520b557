/*
 * Drives the popup's examples and meaning sections from the engine. The two sections exclude each
 * other: opening one closes the other and cancels its request. Each load copies its inputs from
 * PopupState, starts a run in the shared RequestScope and writes its result back only if that run
 * is still current, then asks SavedWords to enrich. showSavedEntry fills the state from a
 * vocabulary entry and fetches only a missing meaning.
 */
#include "LearningWorkflow.h"

#include "app/SavedWords.h"
#include "app/UserInterface.h"
#include "engine/TranslationEngine.h"
#include "state/PopupState.h"
#include "state/VelmoraError.h"

LearningWorkflow::LearningWorkflow(UserInterface &ui, PopupState &state, RequestScope &scope,
                                   TranslationEngine &engine, SavedWords &savedWords)
    : m_ui(ui), m_state(state), m_scope(scope), m_engine(engine), m_savedWords(savedWords)
{
}

void LearningWorkflow::toggleExamples()
{
    // Opening examples closes the meaning section and cancels its task, and the meaning loading
    // flag is cleared by hand since a cancelled run writes nothing back.
    m_state.setExpanded(!m_state.expanded());
    if (m_state.expanded()) {
        m_state.setMeaningExpanded(false);
        if (m_meaningTask)
            m_meaningTask->cancel();
        m_meaningTask.reset();
        m_state.setMeaningLoading(false);
    }
    // Examples load only when open, empty and not already loading, so reopening a filled section
    // costs no request.
    if (m_state.expanded() && m_state.examples().isEmpty() && !m_state.examplesLoading())
        loadExamples();
}

void LearningWorkflow::loadExamples()
{
    // A new load cancels the previous examples task, so only one examples request runs at a time.
    if (m_examplesTask)
        m_examplesTask->cancel();
    // Inputs are copied now and captured by value, so state changes during the request do not
    // alter what it asks for.
    const QString text = m_state.source();
    const QString sourceLanguage = m_state.sourceLanguage();
    const AppLanguage native = m_nativeLanguage;
    const std::optional<QString> context = m_state.context();
    m_state.setExamplesLoading(true);
    m_state.setExamplesError(std::nullopt);
    m_examplesTask = m_scope.start(
        [this, text, sourceLanguage, native, context](RequestScope::Run run) {
            return examples(run, text, sourceLanguage, native, context);
        },
        [this](const std::exception_ptr &error) {
            m_state.setExamplesError(VelmoraError::describe(error, VelmoraError::examplesUnavailable()));
            m_state.setExamplesLoading(false);
        });
}

QCoro::Task<> LearningWorkflow::examples(RequestScope::Run run, QString text, QString sourceLanguage,
                                         AppLanguage native, std::optional<QString> context)
{
    const std::vector<UsageExample> examples = co_await m_engine.examples(text, sourceLanguage, native, context, run.stop);
    // A run that is no longer current, for instance after showSavedEntry renews the scope, returns
    // without touching the state.
    if (!m_scope.isCurrent(run))
        co_return;
    m_state.setExamples(QList<UsageExample>(examples.begin(), examples.end()));
    m_state.setExamplesLoading(false);
    // Enrichment runs after the state holds the new examples.
    m_savedWords.enrich();
}

void LearningWorkflow::toggleMeaning()
{
    // While the section shows an error the button retries instead of closing.
    if (m_state.meaningExpanded() && m_state.meaningError()) {
        loadMeaning();
        return;
    }
    m_state.setMeaningExpanded(!m_state.meaningExpanded());
    if (!m_state.meaningExpanded())
        return;
    // Opening meaning closes examples and cancels their task.
    m_state.setExpanded(false);
    if (m_examplesTask)
        m_examplesTask->cancel();
    m_examplesTask.reset();
    m_state.setExamplesLoading(false);
    if (!m_state.meaning() && !m_state.meaningLoading())
        loadMeaning();
}

void LearningWorkflow::loadMeaning()
{
    if (m_meaningTask)
        m_meaningTask->cancel();
    const QString text = m_state.source();
    const std::optional<QString> context = m_state.context();
    const AppLanguage native = m_nativeLanguage;
    m_state.setMeaningLoading(true);
    m_state.setMeaningError(std::nullopt);
    m_meaningTask = m_scope.start(
        [this, text, context, native](RequestScope::Run run) { return meaning(run, text, context, native); },
        [this](const std::exception_ptr &) {
            m_state.setMeaningLoading(false);
            m_state.setMeaningError(VelmoraError::meaningUnavailable().description());
        });
}

QCoro::Task<> LearningWorkflow::meaning(RequestScope::Run run, QString text, std::optional<QString> context,
                                        AppLanguage native)
{
    const QString meaning = co_await m_engine.explain(text, context, native, run.stop);
    if (!m_scope.isCurrent(run))
        co_return;
    m_state.setMeaning(meaning);
    m_state.setMeaningLoading(false);
    m_savedWords.enrich();
}

void LearningWorkflow::showSavedEntry(const VocabularyEntry &entry)
{
    // Renewing first makes any running translation, examples or meaning run non-current, so it
    // cannot overwrite the entry shown next.
    m_scope.renew();
    m_ui.hideDictionaryWindow();
    // Later examples and meaning loads use the entry's target language as native language.
    m_nativeLanguage = entry.targetLanguage;
    m_state.reset(entry.source, entry.targetLanguage, false);
    m_state.setTranslation(entry.translation);
    m_state.setSourceLanguage(entry.sourceLanguage);
    m_state.setContext(entry.context);
    m_state.setMeaning(entry.meaning);
    m_state.setExamples(entry.examples);
    m_state.setSavedEntryID(entry.id);
    // The state becomes ready directly from the saved values, with no translation request.
    m_state.setPhase(PopupState::Phase::makeReady());
    m_state.setMeaningExpanded(true);
    m_ui.showPopup(std::nullopt, true, false);
    // Only a missing meaning is fetched here; missing examples wait until the user opens their
    // section.
    if (!entry.meaning)
        loadMeaning();
}
