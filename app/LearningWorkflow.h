#pragma once

#include "app/RequestScope.h"
#include "state/AppLanguage.h"
#include "vocabulary/VocabularyEntry.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class PopupState;
class SavedWords;
class TranslationEngine;
class UserInterface;

// Learning from a translation: its usage examples and its meaning, each in
// a section of the popup, and a saved entry of the dictionary opened in the
// popup. Main thread only.
class LearningWorkflow {
public:
    LearningWorkflow(UserInterface &ui, PopupState &state, RequestScope &scope, TranslationEngine &engine,
                     SavedWords &savedWords);

    // The language the examples are translated into and the meaning written in.
    AppLanguage nativeLanguage() const { return m_nativeLanguage; }
    void setNativeLanguage(AppLanguage language) { m_nativeLanguage = language; }

    void toggleExamples();
    void loadExamples();
    void toggleMeaning();
    void loadMeaning();
    // The entry in the popup, with its meaning open.
    void showSavedEntry(const VocabularyEntry &entry);

private:
    QCoro::Task<> examples(RequestScope::Run run, QString text, QString sourceLanguage, AppLanguage native,
                           std::optional<QString> context);
    QCoro::Task<> meaning(RequestScope::Run run, QString text, std::optional<QString> context, AppLanguage native);

    UserInterface &m_ui;
    PopupState &m_state;
    RequestScope &m_scope;
    TranslationEngine &m_engine;
    SavedWords &m_savedWords;
    AppLanguage m_nativeLanguage = AppLanguage::russian;
    std::optional<TaskHandle> m_examplesTask;
    std::optional<TaskHandle> m_meaningTask;
};
