/*
 * Acts as a user of Velmora from outside: fills a window's entry, runs velmora --trigger with an
 * action, then watches and presses Velmora's popup through the accessibility tree until it is
 * gone. run chooses the workflow; each starts with startOn, then waits for the known answer to
 * appear in the popup or in the entry and closes the popup by Escape, a button or itself. Every
 * step returns a reason on failure or nullopt, and the first failure ends the workflow. The texts
 * are fixed so the known-answer model's output can be compared exactly.
 */
#include "DesktopUser.h"

#include "tools/test-desktop/AccessibleTree.h"
#include "tools/test-desktop/OtherXClient.h"
#include "tools/test-desktop/VelmoraHome.h"
#include "tools/test-desktop/WaitUntil.h"
#include "tools/test-desktop/WaitUntilFrontmost.h"

#include <QJsonObject>
#include <QProcess>

namespace {

// Answers the known-answer model gives.
const QString english = QStringLiteral("Sounds good");
// Each pair is an input and the answer run expects: english is read as englishInRussian, russian
// is replaced by russianInEnglish, mistaken is proofread to corrected.
const QString englishInRussian = QStringLiteral("Звучит хорошо");
const QString russian = QStringLiteral("Давай перенесём встречу на завтра.");
const QString russianInEnglish = QStringLiteral("Let's move the meeting to tomorrow.");
const QString mistaken = QStringLiteral("I has a apple.");
const QString corrected = QStringLiteral("I have an apple.");

// Generous: a loaded machine makes everything slow, and a workflow that
// does not end within it counts as Velmora no longer answering.
constexpr int answerTimeoutMs = 30000;

} // namespace

DesktopUser::DesktopUser(Workspace &workspace, qint64 velmoraId, QProcessEnvironment velmoraEnvironment, QString home)
    : m_workspace(workspace), m_velmoraId(velmoraId), m_velmoraEnvironment(std::move(velmoraEnvironment)),
      m_home(std::move(home))
{
}

std::optional<QString> DesktopUser::run(Workflow workflow, TargetApplication &window)
{
    // The name of the window's field, the same one startOn fills.
    const QString entry = QStringLiteral("entry");
    switch (workflow) {
    case Workflow::readAndEscape:
    case Workflow::readAndClose:
    // The three read workflows share the start and the wait for the translation and differ only in
    // how the popup is left.
    case Workflow::readAndToggleSaved: {
        if (auto failure = startOn(window, english, "read"))
            return failure;
        if (!popupShows(englishInRussian))
            return QStringLiteral("the translation never showed");
        if (workflow == Workflow::readAndEscape)
            return dismissWithEscape(englishInRussian);
        if (workflow == Workflow::readAndClose)
            return press(QStringLiteral("Закрыть"), englishInRussian);
        // The same button saves the expression and, once saved, takes it out again.
        const bool saving = AccessibleTree::press(m_velmoraId, QStringLiteral("Сохранить в словарь"));
        // When the save button is absent the remove button is tried; saving records which one was
        // pressed, so the wait below expects the opposite of the earlier state.
        if (!saving && !AccessibleTree::press(m_velmoraId, QStringLiteral("Убрать из словаря")))
            return QStringLiteral("no button to save or remove the expression");
        // Checks only the first saved entry: it passes once "its source is english" equals saving,
        // i.e. true after a save and false after a removal, within waitUntil's default time.
        const bool stored = waitUntil([&] {
            const QJsonArray entries = VelmoraHome::savedEntries(m_home);
            const bool saved =
                !entries.isEmpty() && entries.first().toObject().value(QStringLiteral("source")).toString() == english;
            return saved == saving;
        });
        if (!stored)
            return saving ? QStringLiteral("the expression was not saved") : QStringLiteral("the expression stayed saved");
        return dismissWithEscape(englishInRussian);
    }
    case Workflow::replace:
        if (auto failure = startOn(window, russian, "replace"))
            return failure;
        // replace shows no popup to dismiss; success is only the entry holding the translation
        // within answerTimeoutMs.
        if (!waitUntil([&] { return window.value(entry) == russianInEnglish; }, answerTimeoutMs))
            return QStringLiteral("the field shows \"%1\" after the replacement").arg(window.value(entry));
        return std::nullopt;
    case Workflow::proofreadAndApply:
        if (auto failure = startOn(window, mistaken, "proofread"))
            return failure;
        if (!popupShows(corrected))
            return QStringLiteral("the correction never showed");
        if (!AccessibleTree::press(m_velmoraId, QStringLiteral("Заменить в тексте")))
            return QStringLiteral("no button to apply the correction");
        if (!waitUntil([&] { return window.value(entry) == corrected; }, answerTimeoutMs))
            return QStringLiteral("the field shows \"%1\" after the correction").arg(window.value(entry));
        // After the correction is applied the popup must close by itself, with no key or button.
        if (!waitUntil([&] { return !AccessibleTree::shows(m_velmoraId, corrected); }))
            return QStringLiteral("the popup stayed after the correction");
        return std::nullopt;
    }
    // Reached only for a Workflow value outside the five named ones.
    return QStringLiteral("unknown workflow");
}

std::optional<QString> DesktopUser::startOn(TargetApplication &window, const QString &text, const char *action)
{
    window.show(QStringLiteral("entry"), text, text);
    // The trigger is run only once the window is active, as a desktop shortcut would be pressed in
    // it.
    if (!waitUntilFrontmost(m_workspace, window.processId()))
        return QStringLiteral("the window never became active");
    QProcess command;
    command.setProcessEnvironment(m_velmoraEnvironment);
    // Velmora's error output goes straight to this process's error output.
    command.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    command.start(QStringLiteral(VELMORA_EXECUTABLE), {QStringLiteral("--trigger"), QString::fromLatin1(action)});
    // A run that takes longer than answerTimeoutMs or crashes fails here; a normal exit with a
    // non-zero code fails below with that code.
    if (!command.waitForFinished(answerTimeoutMs) || command.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("velmora --trigger %1 did not end").arg(action);
    if (command.exitCode() != 0)
        return QStringLiteral("velmora --trigger %1 ended with %2").arg(action).arg(command.exitCode());
    return std::nullopt;
}

bool DesktopUser::popupShows(const QString &text)
{
    // Uses answerTimeoutMs because the popup text waits for the model; the checks for the popup
    // going away use waitUntil's default.
    return waitUntil([&] { return AccessibleTree::shows(m_velmoraId, text); }, answerTimeoutMs);
}

std::optional<QString> DesktopUser::dismissWithEscape(const QString &shown)
{
    // The key is typed by a separate X client, as from the user's keyboard.
    OtherXClient::type(QStringLiteral("escape"));
    if (!waitUntil([&] { return !AccessibleTree::shows(m_velmoraId, shown); }))
        return QStringLiteral("Escape left the popup open");
    return std::nullopt;
}

std::optional<QString> DesktopUser::press(const QString &control, const QString &shown)
{
    // Fails at once when the accessibility tree has no control of that name.
    if (!AccessibleTree::press(m_velmoraId, control))
        return QStringLiteral("no control named \"%1\"").arg(control);
    if (!waitUntil([&] { return !AccessibleTree::shows(m_velmoraId, shown); }))
        return QStringLiteral("\"%1\" left the popup open").arg(control);
    return std::nullopt;
}
