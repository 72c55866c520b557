#pragma once

#include "app/RequestScope.h"
#include "platform/Platform.h"
#include "selection/SelectedText.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUuid>

#include <optional>

class Navigation;
class PopupState;
class Preferences;
class SelectionService;
class TranslationEngine;
class UserInterface;

// Proofreading: reads English text, shows the corrected version with its
// explanation, and writes the correction back into the field on request.
// Main thread only.
class ProofreadingWorkflow {
public:
    ProofreadingWorkflow(const Platform &platform, UserInterface &ui, PopupState &state, RequestScope &scope,
                         Preferences &preferences, TranslationEngine &engine, SelectionService &selection,
                         Navigation &navigation);

    void proofreadSelection();
    // Proofreads the shown text again; the field stays the correction's target.
    void retry();
    // Writes the shown correction into the field it was read from.
    void applyCorrection();
    // Whether the current request has a field to write the correction into.
    bool hasPendingCorrection() const;

private:
    // The field a correction goes into, for the request that read it.
    struct PendingCorrection {
        QUuid request;
        SelectedText target;
    };

    QCoro::Task<> read(RequestScope::Run run, std::optional<RunningApplication> source);
    QCoro::Task<> proofread(RequestScope::Run run, QString text);
    QCoro::Task<> correct(RequestScope::Run run, QString corrected, SelectedText target);

    Platform m_platform;
    UserInterface &m_ui;
    PopupState &m_state;
    RequestScope &m_scope;
    Preferences &m_preferences;
    TranslationEngine &m_engine;
    SelectionService &m_selection;
    Navigation &m_navigation;
    std::optional<PendingCorrection> m_pending;
};
