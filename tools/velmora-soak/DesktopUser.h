#pragma once

#include "tools/test-desktop/TargetApplication.h"

#include <QProcessEnvironment>
#include <QString>

#include <optional>

class Workspace;

// A person using Velmora all day in other applications: selects text in a
// window, starts a workflow through `velmora --trigger`, as a desktop's own
// shortcut would, and does what follows: reads and closes the popup, saves
// the expression or takes it out again, applies a correction, or has the
// selection replaced.
class DesktopUser {
public:
    enum class Workflow { readAndEscape, readAndClose, readAndToggleSaved, replace, proofreadAndApply };
    static constexpr int workflows = 5;

    DesktopUser(Workspace &workspace, qint64 velmoraId, QProcessEnvironment velmoraEnvironment, QString home);

    // Runs the workflow in the window until the popup is gone again; why it
    // did not go as it should, or none.
    std::optional<QString> run(Workflow workflow, TargetApplication &window);

private:
    // Selects the whole text in the window's entry and starts the workflow
    // (read, replace or proofread) on it.
    std::optional<QString> startOn(TargetApplication &window, const QString &text, const char *action);
    bool popupShows(const QString &text);
    std::optional<QString> dismissWithEscape(const QString &shown);
    std::optional<QString> press(const QString &control, const QString &shown);

    Workspace &m_workspace;
    qint64 m_velmoraId;
    QProcessEnvironment m_velmoraEnvironment;
    QString m_home;
};
