#include "SavedWords.h"

#include "state/PopupState.h"
#include "state/Preferences.h"
#include "state/VelmoraError.h"
#include "vocabulary/VocabularyStore.h"

#include <QDateTime>

#include <algorithm>

SavedWords::SavedWords(PopupState &state, Preferences &preferences) : m_state(state), m_preferences(preferences) {}

SavedWords::~SavedWords() = default;

VocabularyStore &SavedWords::vocabulary()
{
    // Read on a worker, so a large dictionary never holds up the main thread.
    // The read starts with the store: an unread store would write over the file.
    if (!m_vocabulary) {
        m_vocabulary = std::make_unique<VocabularyStore>(VocabularyStore::defaultURL(), VocabularyStore::loadLater);
        m_load = TaskHandle::start(
            [store = m_vocabulary.get()](std::stop_token) { return store->reloadInBackground(); });
    }
    return *m_vocabulary;
}

QCoro::Task<> SavedWords::refreshMark(std::stop_token stop)
{
    const VocabularyStore &store = vocabulary();
    co_await m_load->finished(stop);
    const std::optional<VocabularyEntry> saved = store.entry(shownEntry());
    m_state.setSavedEntryID(saved ? std::optional<QUuid>(saved->id) : std::nullopt);
}

void SavedWords::toggle()
{
    if (m_state.phase() != PopupState::Phase::makeReady() || m_state.mode() == PopupState::Mode::proofreading)
        return;
    // Not stored: the write goes on when the popup moves on; its outcome is
    // then dropped.
    TaskHandle::start([this, alive = std::weak_ptr<void>(m_alive)](std::stop_token) { return write(alive, false); });
}

void SavedWords::enrich()
{
    const std::optional<QUuid> savedID = m_state.savedEntryID();
    if (!savedID)
        return;
    const QList<VocabularyEntry> &entries = vocabulary().entries();
    // Deleted in the dictionary meanwhile: it stays deleted.
    if (std::none_of(entries.begin(), entries.end(), [&](const VocabularyEntry &entry) { return entry.id == *savedID; }))
        return;
    TaskHandle::start([this, alive = std::weak_ptr<void>(m_alive)](std::stop_token) { return write(alive, true); });
}

QCoro::Task<> SavedWords::write(std::weak_ptr<void> alive, bool update)
{
    const VocabularyEntry shown = shownEntry();
    // The popup still shows the expression the write was for.
    const auto stillShown = [&] { return !alive.expired() && shownEntry().key() == shown.key(); };
    try {
        if (const std::optional<QUuid> saved = m_state.savedEntryID(); saved && !update) {
            // Named first: GCC 12 mishandles temporaries inside co_await expressions.
            QCoro::Task<std::optional<VocabularyEntry>> removing = vocabulary().remove(*saved);
            co_await std::move(removing);
            if (stillShown())
                m_state.setSavedEntryID(std::nullopt);
            co_return;
        }
        QCoro::Task<VocabularyEntry> saving = vocabulary().save(shown);
        const VocabularyEntry stored = co_await std::move(saving);
        if (stillShown())
            m_state.setSavedEntryID(stored.id);
    } catch (...) {
        if (stillShown())
            m_state.setNotice(describeError(std::current_exception()));
    }
}

VocabularyEntry SavedWords::shownEntry() const
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    VocabularyEntry entry;
    entry.id = QUuid::createUuid();
    entry.source = m_state.source();
    entry.translation = m_state.translation();
    entry.sourceLanguage = m_state.sourceLanguage();
    entry.targetLanguage =
        AppLanguage::fromRawValue(m_state.targetLanguage().toLower()).value_or(m_preferences.readingLanguage());
    entry.context = m_state.context();
    entry.meaning = m_state.meaning();
    entry.examples = m_state.examples();
    entry.createdAt = now;
    entry.updatedAt = now;
    return entry;
}
