#pragma once

#include "async/TaskHandle.h"
#include "vocabulary/VocabularyEntry.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <stop_token>

class PopupState;
class Preferences;
class VocabularyStore;

// The popup's link to the personal dictionary: whether the expression it
// shows is saved, saving and removing it, and keeping a saved entry up to
// date with what the popup learned since. Main thread only.
class SavedWords {
public:
    SavedWords(PopupState &state, Preferences &preferences);
    ~SavedWords();

    // The user's dictionary, created and read on first use.
    VocabularyStore &vocabulary();
    // Marks the expression shown as saved when the dictionary holds it; waits
    // for the dictionary's read.
    QCoro::Task<> refreshMark(std::stop_token stop);
    // Saves the expression shown, or removes it when it is saved; the mark
    // changes once the file holds it.
    void toggle();
    // Writes the popup's meaning and examples into the saved entry, unless
    // the entry was deleted meanwhile.
    void enrich();

private:
    VocabularyEntry shownEntry() const;
    // Saves the expression shown (or, unless `update`, removes it when it is
    // saved) once the file holds the change.
    QCoro::Task<> write(std::weak_ptr<void> alive, bool update);

    PopupState &m_state;
    Preferences &m_preferences;
    std::unique_ptr<VocabularyStore> m_vocabulary;
    std::optional<TaskHandle> m_load;
    // Expires with this object, for writes that end after it.
    std::shared_ptr<void> m_alive = std::make_shared<int>();
};
