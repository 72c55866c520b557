#pragma once

#include "app/RequestScope.h"
#include "engine/TranslationResult.h"
#include "platform/Platform.h"
#include "platform/VelmoraClock.h"
#include "selection/SelectedText.h"
#include "state/AppLanguage.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <stop_token>

class LearningWorkflow;
class Navigation;
class PopupState;
class Preferences;
class SavedWords;
class SelectionService;
class TranslationEngine;
class UserInterface;

// Translating: the selection into the reading language, or into the writing
// language and back into the field; the shown text again; copying the
// translation; and the built-in sample. Main thread only.
class TranslationWorkflow {
public:
    static constexpr double copiedFeedback = 1.5;

    TranslationWorkflow(const Platform &platform, UserInterface &ui, PopupState &state, RequestScope &scope,
                        Preferences &preferences, TranslationEngine &engine, SelectionService &selection,
                        SavedWords &savedWords, LearningWorkflow &learning, Navigation &navigation);
    ~TranslationWorkflow();

    // Reads the selection of the frontmost application and translates it;
    // with `replace`, into the writing language and back into the field.
    void translateSelection(bool replace);
    // Translates `text` again into the popup's target language.
    void translateAgain(const QString &text);
    void copy();
    // The sample expression with its translation and examples, centred.
    void showSample(bool examplesOpen);

private:
    enum class Stage { selection, translation, replacement };
    // How far one read got, for its failure row.
    struct Progress {
        Stage stage = Stage::selection;
        SelectedText selected;
    };

    QCoro::Task<> read(RequestScope::Run run, std::shared_ptr<Progress> progress,
                       std::optional<RunningApplication> source, bool replace, AppLanguage target,
                       VelmoraClock::Instant started);
    void fail(const std::exception_ptr &error, const Progress &progress);
    QCoro::Task<> translateText(RequestScope::Run run, QString text, AppLanguage target,
                                std::optional<QString> context);
    // Puts the result into the popup and marks it when the dictionary holds
    // it; false when a newer request came meanwhile.
    QCoro::Task<bool> showResult(RequestScope::Run run, TranslationResult result);
    QCoro::Task<> resetCopiedLater(QUuid request, std::stop_token alive);

    Platform m_platform;
    UserInterface &m_ui;
    PopupState &m_state;
    RequestScope &m_scope;
    Preferences &m_preferences;
    TranslationEngine &m_engine;
    SelectionService &m_selection;
    SavedWords &m_savedWords;
    LearningWorkflow &m_learning;
    Navigation &m_navigation;
    // Ends the copied marks' waits when the workflow goes.
    std::stop_source m_lifetime;
};
