// The controller's learning actions: usage examples, the meaning, saving the
// expression, and the dictionary window with its saved entries.
#include "AppDelegate.h"

#include "engine/TranslationEngine.h"
#include "async/Cancellation.h"
#include "state/VelmoraError.h"
#include "vocabulary/VocabularyStore.h"

// The examples and meaning sections are exclusive: opening examples closes meaning, cancels its
// task and clears its loading flag.
void AppDelegate::toggleExamples()
{
    m_state.setExpanded(!m_state.expanded());
    if (m_state.expanded()) {
        m_state.setMeaningExpanded(false);
        if (m_meaningTask)
            m_meaningTask->cancel();
        m_meaningTask.reset();
        m_state.setMeaningLoading(false);
    }
    // Loads only when the section is open, holds no examples and no load is under way, so
    // reopening reuses examples fetched earlier.
    if (m_state.expanded() && m_state.examples().isEmpty() && !m_state.examplesLoading())
        loadExamples();
}

void AppDelegate::loadExamples()
{
    if (m_examplesTask)
        m_examplesTask->cancel();
    // Request, text, language and context are copied now, so the task works from the popup as it
    // was at the click even if it changes later.
    const QUuid request = m_currentRequest;
    const QString text = m_state.source();
    const QString sourceLanguage = m_state.sourceLanguage();
    const AppLanguage native = m_nativeForExamples;
    const std::optional<QString> context = m_state.context();
    m_state.setExamplesLoading(true);
    // Clears an earlier error so the section shows loading, not the old failure.
    m_state.setExamplesError(std::nullopt);
    m_examplesTask = TaskHandle::start([this, request, text, sourceLanguage, native, context](Stop stop) {
        return runExamples(stop, request, text, sourceLanguage, native, context);
    });
}

QCoro::Task<> AppDelegate::runExamples(Stop stop, QUuid request, QString text, QString sourceLanguage,
                                       AppLanguage native, std::optional<QString> context)
{
    try {
        const std::vector<UsageExample> examples =
            co_await m_engine->examples(text, sourceLanguage, native, context, stop);
        if (!isCurrent(stop, request))
            co_return;
        m_state.setExamples(QList<UsageExample>(examples.begin(), examples.end()));
        m_state.setExamplesLoading(false);
        // Once examples arrive, an entry already saved to the dictionary is re-saved to include
        // them.
        enrichSavedWord();
    } catch (const CancellationError &) {
    } catch (...) {
        // Any other failure is shown only when the task was not stopped and its request is still
        // current; a stale failure stays silent.
        if (!stop.stop_requested() && request == m_currentRequest) {
            m_state.setExamplesError(VelmoraError::examplesMessage(std::current_exception()));
            m_state.setExamplesLoading(false);
        }
    }
}

void AppDelegate::toggleMeaning()
{
    // While the section shows an error the button retries instead of closing.
    if (m_state.meaningExpanded() && m_state.meaningError()) {
        // Retries without changing expansion, so the section stays open while loading again.
        loadMeaning();
        return;
    }
    m_state.setMeaningExpanded(!m_state.meaningExpanded());
    if (!m_state.meaningExpanded())
        return;
    // Mirror of toggleExamples: opening the meaning collapses the examples and cancels their task.
    m_state.setExpanded(false);
    if (m_examplesTask)
        m_examplesTask->cancel();
    m_examplesTask.reset();
    m_state.setExamplesLoading(false);
    // Loads only when no meaning is held and none is loading.
    if (!m_state.meaning() && !m_state.meaningLoading())
        loadMeaning();
}

void AppDelegate::loadMeaning()
{
    if (m_meaningTask)
        m_meaningTask->cancel();
    const QUuid request = m_currentRequest;
    const QString text = m_state.source();
    const std::optional<QString> context = m_state.context();
    const AppLanguage native = m_nativeForExamples;
    m_state.setMeaningLoading(true);
    m_state.setMeaningError(std::nullopt);
    m_meaningTask = TaskHandle::start(
        [this, request, text, context, native](Stop stop) { return runMeaning(stop, request, text, context, native); });
}

QCoro::Task<> AppDelegate::runMeaning(Stop stop, QUuid request, QString text, std::optional<QString> context,
                                      AppLanguage native)
{
    try {
        const QString meaning = co_await m_engine->explain(text, context, native, stop);
        if (!isCurrent(stop, request))
            co_return;
        m_state.setMeaning(meaning);
        m_state.setMeaningLoading(false);
        // Same re-save as for examples, now adding the meaning.
        enrichSavedWord();
    } catch (const CancellationError &) {
    } catch (...) {
        if (!stop.stop_requested() && request == m_currentRequest) {
            m_state.setMeaningLoading(false);
            m_state.setMeaningError(VelmoraError::meaningUnavailable().description());
        }
    }
}

void AppDelegate::toggleSavedWord()
{
    // Saving works only on a ready translation; proofreading results and pending or failed popups
    // are ignored.
    if (m_state.phase() != PopupState::Phase::makeReady() || m_state.mode() == PopupState::Mode::proofreading)
        return;
    try {
        // A held id means the expression is saved, so the click removes it; otherwise it saves and
        // keeps the returned id.
        if (const std::optional<QUuid> saved = m_state.savedEntryID()) {
            vocabulary().remove(*saved);
            m_state.setSavedEntryID(std::nullopt);
        } else {
            m_state.setSavedEntryID(vocabulary().save(currentVocabularyEntry()).id);
        }
    } catch (...) {
        // A throwing store leaves the saved id as it was and shows the error as a notice.
        m_state.setNotice(describeError(std::current_exception()));
    }
}

// Re-saves the current popup content over the saved entry so fetched examples or meaning reach the
// dictionary.
void AppDelegate::enrichSavedWord()
{
    const std::optional<QUuid> savedID = m_state.savedEntryID();
    if (!savedID)
        return;
    const QList<VocabularyEntry> &entries = vocabulary().entries();
    // Deleted in the dictionary meanwhile: it stays deleted.
    if (std::none_of(entries.begin(), entries.end(), [&](const VocabularyEntry &entry) { return entry.id == *savedID; }))
        return;
    try {
        // The id returned by save replaces the held one.
        m_state.setSavedEntryID(vocabulary().save(currentVocabularyEntry()).id);
    } catch (...) {
        m_state.setNotice(describeError(std::current_exception()));
    }
}

void AppDelegate::showVocabulary()
{
    cancelRequests();
    m_ui.dismissPopup(false);
    m_ui.hideHomeWindow();
    rememberPreviousApplication();
    // The dictionary window is created once and reused on later calls.
    if (!m_ui.hasDictionaryWindow()) {
        m_ui.createDictionaryWindow(
            vocabulary(),
            UserInterface::DictionaryCallbacks{
                .onOpen = weakly<const VocabularyEntry &>(&AppDelegate::showSavedEntry),
                .onBack = weakly(&AppDelegate::showSettings),
                .onClose = weakly([](AppDelegate *controller) { controller->m_ui.closeDictionary(); }),
            });
    }
    m_ui.showDictionary();
}

// Rebuilds the popup from a stored entry without translating; setting m_nativeForExamples to the
// entry's target language makes later examples and meaning use that language.
void AppDelegate::showSavedEntry(const VocabularyEntry &entry)
{
    cancelRequests();
    m_ui.hideDictionaryWindow();
    m_nativeForExamples = entry.targetLanguage;
    m_state.reset(entry.source, entry.targetLanguage, false);
    m_state.setTranslation(entry.translation);
    m_state.setSourceLanguage(entry.sourceLanguage);
    m_state.setContext(entry.context);
    m_state.setMeaning(entry.meaning);
    m_state.setExamples(entry.examples);
    m_state.setSavedEntryID(entry.id);
    m_state.setPhase(PopupState::Phase::makeReady());
    // Opens with the meaning section, and loads a meaning only when the entry has none stored.
    m_state.setMeaningExpanded(true);
    m_ui.showPopup(std::nullopt, true, false);
    if (!entry.meaning)
        loadMeaning();
}
