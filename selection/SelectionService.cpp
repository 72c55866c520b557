#include "SelectionService.h"

#include "async/Cancellation.h"
#include "platform/Log.h"
#include "selection/EditShortcut.h"
#include "selection/SelectionContext.h"
#include "selection/SelectionGuard.h"
#include "selection/Terminal.h"
#include "selection/UnicodeText.h"
#include "state/VelmoraError.h"

namespace {

// The modifiers a read waits for the user to let go of.
constexpr Qt::KeyboardModifiers shortcutModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// A parent chain longer than this is not a real process tree.
constexpr int longestProcessChain = 64;

const QByteArray transientHint = QByteArrayLiteral("secret");

void logSelection(const QString &message)
{
    VelmoraLog::write(LogCategory::selection, LogLevel::info, message);
}

QString routeName(bool menu)
{
    return menu ? QStringLiteral("menu") : QStringLiteral("keyboard");
}

bool isAcceptedWithoutSettableTest(AccessibilityRole role)
{
    switch (role) {
    case AccessibilityRole::textArea:
    case AccessibilityRole::textField:
    case AccessibilityRole::comboBox:
    case AccessibilityRole::webArea:
    case AccessibilityRole::group:
    case AccessibilityRole::unknown:
        return true;
    case AccessibilityRole::terminal:
    case AccessibilityRole::other:
        return false;
    }
    return false;
}

bool isSameElement(const AccessibilityElementPtr &a, const AccessibilityElementPtr &b)
{
    return a && b && a->isSameElement(*b);
}

// Accessibility offers no replace: the range goes, then the text goes in at its start.
bool replaceThroughAccessibility(AccessibilityElement &field, const TextRange &range, const QString &text)
{
    return field.deleteText(range) && field.insertText(range.location, text);
}

template <class T>
QCoro::Task<> awaitEnd(SharedTask<T> task)
{
    try {
        co_await task.wait();
    } catch (...) {
        // Only the end matters here; the starter sees the outcome.
    }
}

} // namespace

SelectionService::SelectionService(const Platform &platform) : m_platform(platform) {}

void SelectionService::requestPermission()
{
    const bool trusted = m_platform.trust.requestTrust();
    logSelection(QStringLiteral("accessibility_requested trusted=%1").arg(VelmoraLog::boolean(trusted)));
}

QCoro::Task<SelectedText> SelectionService::read(std::optional<RunningApplication> application, std::stop_token stop)
{
    // Without accessibility a copy through the keyboard still reads, where
    // keys reach other applications.
    const bool accessible = m_platform.trust.isTrusted();
    if (!accessible && !m_platform.keyboard.canPostCommands())
        throw VelmoraError::accessibility();
    const std::optional<RunningApplication> target =
        application ? application : m_platform.workspace.frontmostApplication();
    if (!target || target->processId == m_platform.workspace.ownProcessId())
        throw VelmoraError::noSelection();
    if (!m_platform.workspace.isFrontmost(*target))
        throw VelmoraError::changedSelection();
    if (accessible)
        prepareAccessibility(*target);

    const AccessibilityElementPtr before = accessible ? focusedElement(*target) : nullptr;
    if (before && before->isSecureTextField())
        throw VelmoraError::secureField();

    SelectedText selection;
    selection.application = *target;
    if (m_platform.keyboard.canPostCommands()) {
        selection.text = co_await selectedText(*target, stop);
        checkSelectionLength(selection.text);
        if (accessible)
            selection.element = focusedElement(*target);
    } else {
        selection.element = before;
        selection.text = accessibleSelection(selection.element);
        checkSelectionLength(selection.text);
        logSelection(QStringLiteral("selection_read route=accessibility"));
    }
    if (selection.element && selection.element->isSecureTextField())
        throw VelmoraError::secureField();

    const std::optional<TextRange> reported = selectedRange(selection.element);
    const std::optional<QString> value = selection.element ? selection.element->value() : std::nullopt;
    selection.range = SelectionGuard::validatedRange(value, reported, selection.text);
    if (selection.range)
        selection.originalValue = value;

    if (accessible)
        selection.window = focusedWindow(*target);
    selection.anchor = bounds(selection.element, selection.range);
    selection.context = SelectionContext::surrounding(selection.originalValue, selection.range, selection.text);
    co_return selection;
}

QCoro::Task<QString> SelectionService::selectedText(RunningApplication application, std::stop_token stop)
{
    if (std::optional<QString> primary = freshPrimarySelection(application)) {
        logSelection(QStringLiteral("selection_read route=primary"));
        co_return *primary;
    }
    const bool accessible = m_platform.trust.isTrusted();
    const AccessibilityElementPtr focused = accessible ? focusedElement(application) : nullptr;
    if (std::optional<QString> shown = shownSelection(focused)) {
        logSelection(QStringLiteral("selection_read route=accessibility"));
        co_return *shown;
    }
    // A terminal's Control+C would stop the program running in it.
    if (Terminal::isTerminal(application, focused))
        throw VelmoraError::noSelection();
    co_return co_await copySelection(application, nullptr, stop);
}

std::optional<QString> SelectionService::freshPrimarySelection(const RunningApplication &application)
{
    const std::optional<qint64> owner = m_platform.primarySelection.freshOwner();
    if (!owner || !belongsToProcess(*owner, application))
        return std::nullopt;
    std::optional<QString> text = m_platform.primarySelection.text();
    if (!text || UnicodeText::trimmed(*text).isEmpty())
        return std::nullopt;
    // The owner may have changed while it was asked; what it gave then is
    // not known to be this application's.
    const std::optional<qint64> after = m_platform.primarySelection.freshOwner();
    if (after != owner)
        return std::nullopt;
    return text;
}

std::optional<QString> SelectionService::shownSelection(const AccessibilityElementPtr &element) const
{
    // Only an element that holds its whole text gives the whole selection:
    // a paragraph of a document reports its own part of a selection that
    // spans several, and a web document an object replacement character
    // for each element inside it.
    if (!element || element->isSecureTextField())
        return std::nullopt;
    const std::optional<AccessibilityRole> role = element->role();
    if (role != AccessibilityRole::textField && role != AccessibilityRole::textArea &&
        role != AccessibilityRole::comboBox && role != AccessibilityRole::terminal)
        return std::nullopt;
    const std::optional<QString> selected = element->selectedText();
    if (!selected || UnicodeText::trimmed(*selected).isEmpty() || selected->contains(QChar::ObjectReplacementCharacter))
        return std::nullopt;
    return selected;
}

QCoro::Task<> SelectionService::replace(SelectedText selection, QString text, std::stop_token stop)
{
    checkCancellation(stop);
    // Without accessibility nothing tells whether the paste took.
    if (!m_platform.trust.isTrusted())
        throw VelmoraError::accessibility();
    checkFocus(selection);
    if (selection.element && selection.element->isSecureTextField())
        throw VelmoraError::secureField();
    if (Terminal::isTerminal(selection.application, selection.element))
        throw VelmoraError::notEditable();

    const bool throughAccessibility = !m_platform.keyboard.canPostCommands();
    // The paste goes through the clipboard anyway; the copy before it also
    // takes the application out of any state the shortcut's keys left it in
    // (Firefox swallows a paste that follows them directly).
    QString copied;
    if (throughAccessibility)
        copied = accessibleSelection(selection.element);
    else
        copied = co_await copySelection(selection.application, selection.element, stop);

    checkCancellation(stop);
    confirmUnchanged(selection, copied);

    if (UnicodeText::equivalent(text, selection.text))
        co_return;

    if (throughAccessibility) {
        co_await editThroughAccessibility(selection, text, stop);
        co_return;
    }

    const std::optional<AccessibilityRole> role = selection.element ? selection.element->role() : std::nullopt;
    if (role && !isAcceptedWithoutSettableTest(*role) && !isSettable(selection.element))
        throw VelmoraError::notEditable();

    co_await awaitHandOver();
    checkCancellation(stop);
    confirmUnchanged(selection, copied);

    // Found before the clipboard changes (see copyTask).
    const AccessibilityElementPtr pasteItem = editCommandItem(CommandKey::paste, selection.application);
    Clipboard &clipboard = m_platform.clipboard;
    ClipboardSnapshot snapshot(clipboard);
    clipboard.write({ClipboardItem{{ClipboardFormat::plainText, text.toUtf8()},
                                   {ClipboardFormat::passwordManagerHint, transientHint}}});
    const quint64 pasteCount = clipboard.changeCount();
    const std::optional<quint64> deliveredBefore = clipboard.deliveries();

    const bool menu = pasteItem && pasteItem->press();
    if (!menu)
        postCommand(CommandKey::paste);
    logSelection(QStringLiteral("paste_started route=%1").arg(routeName(menu)));

    const std::optional<QString> expected =
        SelectionGuard::replacing(selection.originalValue, selection.range, selection.text, text);

    const bool verified = co_await awaitClipboardTask(
        SharedTask<bool>(pasteTask(selection.element, expected, deliveredBefore, std::move(snapshot), pasteCount)));

    checkCancellation(stop);

    if (!verified)
        co_await explainUnverified(selection, text, expected);
    logSelection(QStringLiteral("paste_finished verified_value=%1").arg(VelmoraLog::boolean(verified)));
}

QCoro::Task<> SelectionService::editThroughAccessibility(const SelectedText &selection, const QString &text,
                                                         std::stop_token stop)
{
    // Without the confirmed range there is nothing safe to delete.
    if (!selection.element || !selection.range || !selection.element->canEditText())
        throw VelmoraError::notEditable();
    const std::optional<QString> expected =
        SelectionGuard::replacing(selection.originalValue, selection.range, selection.text, text);
    logSelection(QStringLiteral("paste_started route=accessibility"));
    const AccessibilityElementPtr &field = selection.element;
    bool verified = replaceThroughAccessibility(*field, *selection.range, text);
    if (verified)
        verified = co_await awaitValue(field, expected);
    if (!verified) {
        // Undone even when cancelled: the deletion alone would lose the
        // user's text.
        const bool restored = co_await restoreOriginal(selection);
        checkCancellation(stop);
        throw restored ? VelmoraError::notEditable() : VelmoraError::changedSelection();
    }
    checkCancellation(stop);
    logSelection(QStringLiteral("paste_finished verified_value=true"));
}

QCoro::Task<bool> SelectionService::restoreOriginal(const SelectedText &selection)
{
    const AccessibilityElementPtr &field = selection.element;
    const std::optional<QString> now = field->value();
    if (!now)
        co_return false;
    if (UnicodeText::equivalent(*now, *selection.originalValue))
        co_return true;
    const SelectionGuard::FieldEdit undo = SelectionGuard::editBetween(*now, *selection.originalValue);
    if (!replaceThroughAccessibility(*field, undo.range, undo.text))
        co_return false;
    co_return co_await awaitValue(field, selection.originalValue);
}

QCoro::Task<> SelectionService::explainUnverified(const SelectedText &selection, const QString &text,
                                                  const std::optional<QString> &expected)
{
    // Nothing that takes input had the focus: the paste went nowhere.
    if (!selection.element || !selection.element->isValueSettable())
        throw VelmoraError::notEditable();
    if (expected) {
        const std::optional<QString> now = selection.element->value();
        if (now && !UnicodeText::equivalent(*now, *expected)) {
            if (selection.originalValue && UnicodeText::equivalent(*now, *selection.originalValue))
                throw VelmoraError::notEditable();
            // The paste took the user's text and left only part of its own:
            // that, and nothing less clear, is undone where the field allows.
            if (SelectionGuard::isPasteCutShort(*now, *selection.originalValue, *selection.range, text) &&
                selection.element->canEditText()) {
                const bool restored = co_await restoreOriginal(selection);
                if (restored)
                    throw VelmoraError::notEditable();
            }
            throw VelmoraError::changedSelection();
        }
    }
    const std::optional<QString> stillSelected = selection.element->selectedText();
    if (stillSelected && UnicodeText::equivalent(*stillSelected, selection.text))
        throw VelmoraError::notEditable();
}

QString SelectionService::accessibleSelection(const AccessibilityElementPtr &element) const
{
    if (!element)
        throw VelmoraError::noSelection();
    if (element->isSecureTextField())
        throw VelmoraError::secureField();
    const std::optional<QString> selected = element->selectedText();
    if (!selected)
        throw VelmoraError::noSelection();
    return *selected;
}

void SelectionService::checkSelectionLength(const QString &text) const
{
    if (UnicodeText::trimmed(text).isEmpty())
        throw VelmoraError::noSelection();
    if (UnicodeText::characterCount(text) > longestSelection)
        throw VelmoraError::tooLong();
}

QCoro::Task<> SelectionService::finishClipboardCleanup()
{
    if (m_clipboardCleanup) {
        const ClipboardCleanup pending = *m_clipboardCleanup;
        co_await pending.wait();
        clearClipboardCleanup(pending.id);
    }
    co_await awaitHandOver();
}

void SelectionService::prepareAccessibility(const RunningApplication &application)
{
    if (!m_preparedApplications.insert(application.processId).second)
        return;
    if (const AccessibilityApplicationPtr root = m_platform.accessibility.application(application.processId))
        root->prepare();
}

AccessibilityElementPtr SelectionService::focusedElement(const RunningApplication &application)
{
    if (AccessibilityElementPtr focused = m_platform.accessibility.focusedElement();
        focused && belongs(*focused, application))
        return focused;
    const AccessibilityApplicationPtr root = m_platform.accessibility.application(application.processId);
    return root ? root->focusedElement() : nullptr;
}

AccessibilityElementPtr SelectionService::focusedWindow(const RunningApplication &application)
{
    const AccessibilityApplicationPtr root = m_platform.accessibility.application(application.processId);
    return root ? root->focusedWindow() : nullptr;
}

bool SelectionService::belongs(const AccessibilityElement &element, const RunningApplication &application) const
{
    const std::optional<qint64> owner = element.processId();
    return owner && belongsToProcess(*owner, application);
}

bool SelectionService::belongsToProcess(qint64 owner, const RunningApplication &application) const
{
    qint64 process = owner;
    for (int step = 0; step <= longestProcessChain; ++step) {
        if (process == application.processId)
            return true;
        const std::optional<qint64> parent = m_platform.workspace.parentProcessId(process);
        if (!parent || *parent <= 0 || *parent == process)
            return false;
        process = *parent;
    }
    return false;
}

std::optional<TextRange> SelectionService::selectedRange(const AccessibilityElementPtr &element) const
{
    if (!element)
        return std::nullopt;
    const std::optional<TextRange> range = element->selectedRange();
    if (!range || range->location < 0 || range->length < 0)
        return std::nullopt;
    return range;
}

std::optional<QRectF> SelectionService::bounds(const AccessibilityElementPtr &element,
                                               const std::optional<TextRange> &range) const
{
    if (!element || !range || !m_platform.accessibility.knowsScreenPositions())
        return std::nullopt;
    const std::optional<QRectF> rectangle = element->boundsForRange(*range);
    if (!rectangle || !(rectangle->width() > 0))
        return std::nullopt;
    return rectangle;
}

bool SelectionService::isSettable(const AccessibilityElementPtr &element) const
{
    return element && element->isValueSettable();
}

void SelectionService::checkFocus(const SelectedText &selection)
{
    if (!m_platform.workspace.isFrontmost(selection.application))
        throw VelmoraError::changedSelection();
    if (selection.element && !isSameElement(focusedElement(selection.application), selection.element))
        throw VelmoraError::changedSelection();
    if (selection.window) {
        const AccessibilityElementPtr window = focusedWindow(selection.application);
        if (window && !window->isSameElement(*selection.window))
            throw VelmoraError::changedSelection();
    }
}

QCoro::Task<QString> SelectionService::copySelection(RunningApplication application, AccessibilityElementPtr element,
                                                     std::stop_token stop)
{
    co_await finishClipboardCleanup();
    co_await releaseModifiers(stop);
    // Callers that waited for the same restoration resume one after another;
    // the later ones must wait for the copy the first one has just started.
    while (m_clipboardCleanup)
        co_await finishClipboardCleanup();
    checkCancellation(stop);
    if (!m_platform.workspace.isFrontmost(application))
        throw VelmoraError::changedSelection();
    if (element && !isSameElement(focusedElement(application), element))
        throw VelmoraError::changedSelection();

    // Not a child of the caller: cancelling the caller must not stop the
    // task before it has put the user's clipboard back.
    QString text = co_await awaitClipboardTask(SharedTask<QString>(copyTask(application)));
    // Where this process serves the restored contents itself (X11), an
    // application that reads the clipboard whenever it changes (Kate keeps
    // a history of it) asks for them at once and answers no accessibility
    // call until it has them: each call would wait out its time-out. The
    // event loop serves the request during one poll.
    if (m_platform.clipboard.deliveries())
        co_await sleepOnePoll(stop);
    checkCancellation(stop);
    co_return text;
}

QCoro::Task<> SelectionService::awaitHandOver()
{
    for (int poll = 0; poll < handOverPolls && m_platform.clipboard.isHandingOver(); ++poll)
        co_await sleepOnePoll(); // a failed sleep only ends the wait sooner
}

QCoro::Task<> SelectionService::releaseModifiers(std::stop_token stop)
{
    for (int poll = 0; poll < modifierPolls; ++poll) {
        if (!(m_platform.keyboard.heldModifiers() & shortcutModifiers))
            co_return;
        co_await sleepOnePoll(stop); // a cut-short sleep only ends the wait sooner
    }
}

AccessibilityElementPtr SelectionService::editCommandItem(CommandKey key, const RunningApplication &application)
{
    const AccessibilityApplicationPtr root = m_platform.accessibility.application(application.processId);
    if (!root)
        return nullptr;
    const VelmoraClock::Instant deadline =
        m_platform.clock.now().advanced(VelmoraClock::Offset{editMenuBudget});
    AccessibilityElementPtr found;
    root->forEachMenuItem([&](const AccessibilityElementPtr &item) {
        if (m_platform.clock.now() >= deadline)
            return false;
        if (!EditShortcut::matches(item->keyBinding(), key))
            return true;
        if (item->isEnabled() != true)
            return true;
        found = item;
        return false;
    });
    return found;
}

void SelectionService::postCommand(CommandKey key)
{
    m_platform.keyboard.postCommand(key);
}

QCoro::Task<QString> SelectionService::copyTask(RunningApplication application)
{
    // The menu is searched through accessibility, which the user may have
    // switched off, and before the marker goes on the clipboard: an
    // application that reads the clipboard on every change (Kate keeps a
    // history of it) asks this process for the marker at once and answers
    // no accessibility call until it has it.
    const AccessibilityElementPtr copyItem =
        m_platform.trust.isTrusted() ? editCommandItem(CommandKey::copy, application) : nullptr;
    Clipboard &clipboard = m_platform.clipboard;
    const ClipboardSnapshot snapshot(clipboard);
    clipboard.write({ClipboardItem{
        {ClipboardFormat::marker, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toUtf8()},
        {ClipboardFormat::passwordManagerHint, transientHint}}});
    const quint64 markerCount = clipboard.changeCount();

    const bool menu = copyItem && copyItem->press();
    if (!menu)
        postCommand(CommandKey::copy);

    int attempt = 0;
    for (;;) {
        if (!co_await sleepOnePoll()) {
            snapshot.restore(markerCount);
            throw CancellationError();
        }
        if (!m_platform.workspace.isFrontmost(application)) {
            snapshot.restore(markerCount);
            throw VelmoraError::changedSelection();
        }
        if (clipboard.changeCount() == markerCount) {
            if (attempt == keystrokeFallbackPoll - 1) {
                if (menu)
                    postCommand(CommandKey::copy);
                attempt = keystrokeFallbackPoll;
            } else if (attempt == copyPolls - 1) {
                snapshot.restore(markerCount);
                throw VelmoraError::noSelection();
            } else {
                ++attempt;
            }
            continue;
        }
        const quint64 copiedCount = clipboard.changeCount();
        const std::optional<QString> text = clipboard.plainText();
        if (!text) {
            snapshot.restore(copiedCount);
            throw VelmoraError::noSelection();
        }
        logSelection(QStringLiteral("selection_copied route=%1").arg(routeName(menu)));
        snapshot.restore(copiedCount);
        co_return *text;
    }
}

QCoro::Task<bool> SelectionService::pasteTask(AccessibilityElementPtr element, std::optional<QString> expected,
                                              std::optional<quint64> deliveredBefore, ClipboardSnapshot snapshot,
                                              quint64 pasteCount)
{
    const bool verified = co_await awaitValue(std::move(element), std::move(expected), deliveredBefore);
    snapshot.restore(pasteCount);
    co_return verified;
}

QCoro::Task<bool> SelectionService::awaitValue(AccessibilityElementPtr element, std::optional<QString> expected,
                                               std::optional<quint64> deliveredBefore)
{
    const VelmoraClock::Instant end =
        m_platform.clock.now().advanced(VelmoraClock::Offset{pasteVerificationWindow});
    for (;;) {
        co_await sleepOnePoll(); // a failed sleep changes nothing here
        // An application that waits for this process to hand over the text
        // answers no question meanwhile; asking it would hold both up until
        // a time-out, and the paste would fail. Where the desktop tells, the
        // field is read once the text has been taken.
        const bool taken = !deliveredBefore || m_platform.clipboard.deliveries() != deliveredBefore;
        if (expected && element && taken) {
            const std::optional<QString> value = element->value();
            if (value && UnicodeText::equivalent(*value, *expected))
                co_return true;
        }
        if (m_platform.clock.now() >= end)
            co_return false;
    }
}

template <class T>
QCoro::Task<T> SelectionService::awaitClipboardTask(SharedTask<T> task)
{
    const QUuid id = QUuid::createUuid();
    m_clipboardCleanup = ClipboardCleanup{id, [task] { return awaitEnd(task); }};
    try {
        T outcome = co_await task.wait();
        clearClipboardCleanup(id);
        co_return outcome;
    } catch (...) {
        clearClipboardCleanup(id);
        throw;
    }
}

void SelectionService::clearClipboardCleanup(const QUuid &id)
{
    if (m_clipboardCleanup && m_clipboardCleanup->id == id)
        m_clipboardCleanup.reset();
}

void SelectionService::confirmUnchanged(const SelectedText &selection, const QString &copied)
{
    checkFocus(selection);
    const std::optional<TextRange> currentRange = selectedRange(selection.element);
    const std::optional<QString> currentValue = selection.element ? selection.element->value() : std::nullopt;
    if (!SelectionGuard::matches(selection.text, copied, selection.range, currentRange, selection.originalValue,
                                 currentValue))
        throw VelmoraError::changedSelection();
}

QCoro::Task<bool> SelectionService::sleepOnePoll(std::stop_token stop)
{
    return m_platform.clock.sleep(VelmoraClock::Offset{pollInterval}, std::move(stop));
}
