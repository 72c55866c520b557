#pragma once

#include "async/SharedTask.h"
#include "platform/Platform.h"
#include "selection/ClipboardSnapshot.h"
#include "selection/SelectedText.h"

#include <QCoro/QCoroTask>
#include <QUuid>

#include <functional>
#include <optional>
#include <set>
#include <stop_token>

// Velmora's bridge into other applications: reads the selection of the
// frontmost application (from the primary selection, through accessibility,
// or through a copy), and pastes text back over it. The user's clipboard is
// always put back unless somebody else wrote to it in the meantime. Where
// synthetic keys do not reach other applications, the selection is read and
// edited through accessibility instead and the clipboard is not touched at
// all. Main thread only.
class SelectionService {
public:
    // Every wait in a read or replace is one poll long.
    static constexpr double pollInterval = 0.025;
    static constexpr int modifierPolls = 40;
    static constexpr int copyPolls = 40;
    static constexpr int handOverPolls = 40;
    // After this many unchanged polls a menu copy is followed by a keystroke.
    static constexpr int keystrokeFallbackPoll = 8;
    static constexpr double editMenuBudget = 0.2;
    static constexpr double pasteVerificationWindow = 0.35;
    static constexpr qsizetype longestSelection = 10000;

    explicit SelectionService(const Platform &platform);
    SelectionService(const SelectionService &) = delete;
    SelectionService &operator=(const SelectionService &) = delete;

    // Asks the desktop for accessibility access and logs the answer.
    void requestPermission();

    // Copies the selection of `application` (the frontmost one when none) and
    // collects its field, range, screen rectangle and context sentence.
    // Throws VelmoraError or CancellationError.
    QCoro::Task<SelectedText> read(std::optional<RunningApplication> application, std::stop_token stop);

    // Pastes `text` over a selection captured by read(), after checking that
    // the same selection is still shown. Throws VelmoraError or
    // CancellationError.
    QCoro::Task<> replace(SelectedText selection, QString text, std::stop_token stop);

    // Waits until a pending clipboard restoration has finished and the
    // clipboard manager has what it was handed (at most 40 polls). Never
    // throws.
    QCoro::Task<> finishClipboardCleanup();
    bool hasPendingClipboardCleanup() const
    {
        return m_clipboardCleanup.has_value() || m_platform.clipboard.isHandingOver();
    }

    // The steps that read() and replace() are built from.
    void prepareAccessibility(const RunningApplication &application);
    AccessibilityElementPtr focusedElement(const RunningApplication &application);
    AccessibilityElementPtr focusedWindow(const RunningApplication &application);
    // Whether the element's process is the application's or one of its
    // descendants (helper processes the application started).
    bool belongs(const AccessibilityElement &element, const RunningApplication &application) const;
    bool belongsToProcess(qint64 processId, const RunningApplication &application) const;
    std::optional<TextRange> selectedRange(const AccessibilityElementPtr &element) const;
    std::optional<QRectF> bounds(const AccessibilityElementPtr &element, const std::optional<TextRange> &range) const;
    bool isSettable(const AccessibilityElementPtr &element) const;
    // Throws changedSelection when the application, the focused element or
    // the focused window is no longer the captured one.
    void checkFocus(const SelectedText &selection);

    // The text selected in the application now, read without keys or the
    // clipboard where possible: the primary selection when it is fresh and
    // the application's, else the focused field's selection as accessibility
    // reports it, else (never in a terminal) a copy.
    QCoro::Task<QString> selectedText(RunningApplication application, std::stop_token stop);
    // Makes the application copy its selection and returns the copied text;
    // with an element, that element must still have the focus.
    QCoro::Task<QString> copySelection(RunningApplication application, AccessibilityElementPtr element,
                                       std::stop_token stop);
    // Waits (at most 40 polls) until the clipboard manager has what was
    // handed to it, so that the next write is not saved in its place.
    QCoro::Task<> awaitHandOver();
    // Waits (at most 40 polls) until no modifier key is held.
    QCoro::Task<> releaseModifiers(std::stop_token stop);
    // The element's selected text as accessibility reports it; throws
    // noSelection or secureField.
    QString accessibleSelection(const AccessibilityElementPtr &element) const;
    // Replaces the captured range through accessibility and verifies the
    // field's value. When the application refused or mangled the edit, the
    // field gets its captured value back (notEditable), or when even that
    // fails, changedSelection.
    QCoro::Task<> editThroughAccessibility(const SelectedText &selection, const QString &text, std::stop_token stop);
    // The application's enabled menu item bound to Control plus the key;
    // null when none is found within the search budget.
    AccessibilityElementPtr editCommandItem(CommandKey key, const RunningApplication &application);
    void postCommand(CommandKey key);

private:
    struct ClipboardCleanup {
        QUuid id;
        std::function<QCoro::Task<>()> wait;
    };

    QCoro::Task<QString> copyTask(RunningApplication application);
    QCoro::Task<bool> pasteTask(AccessibilityElementPtr element, std::optional<QString> expected,
                                std::optional<quint64> deliveredBefore, ClipboardSnapshot snapshot,
                                quint64 pasteCount);
    // Registers a started copy or paste task as the pending restoration,
    // awaits its outcome and clears the registration again.
    template <class T>
    QCoro::Task<T> awaitClipboardTask(SharedTask<T> task);
    void clearClipboardCleanup(const QUuid &id);

    // Polls the element's value until it equals `expected` (none: never)
    // or the verification window ends; where the clipboard tells, only after
    // it has delivered the text more often than `deliveredBefore`.
    QCoro::Task<bool> awaitValue(AccessibilityElementPtr element, std::optional<QString> expected,
                                 std::optional<quint64> deliveredBefore = std::nullopt);
    // After a paste of `text` that could not be verified: throws notEditable
    // when the field still shows the selection, or showed a paste cut short
    // and has the selection back; changedSelection when it shows something
    // else; returns when nothing tells.
    QCoro::Task<> explainUnverified(const SelectedText &selection, const QString &text,
                                    const std::optional<QString> &expected);
    // Puts the captured value back into the field after a failed edit; true
    // once the field shows it again.
    QCoro::Task<bool> restoreOriginal(const SelectedText &selection);
    std::optional<QString> freshPrimarySelection(const RunningApplication &application);
    // The element's selection when accessibility reports all of it.
    std::optional<QString> shownSelection(const AccessibilityElementPtr &element) const;
    void checkSelectionLength(const QString &text) const;
    void confirmUnchanged(const SelectedText &selection, const QString &copied);
    QCoro::Task<bool> sleepOnePoll(std::stop_token stop = {});

    Platform m_platform;
    std::optional<ClipboardCleanup> m_clipboardCleanup;
    std::set<qint64> m_preparedApplications;
};
