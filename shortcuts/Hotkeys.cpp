/*
 * Maps three fixed ids to global shortcuts and to commands. registerStyle registers each id's key
 * combination with the hotkey service and records the ids that succeed. The service calls back
 * through the press handler installed in the constructor, and dispatch turns an id into a Command
 * for onCommand. unregister and shutdown undo the registrations using the recorded ids.
 */
#include "shortcuts/Hotkeys.h"

#include "platform/HotkeyService.h"

namespace {

// These ids are shared by purposeOf, combinationFor and dispatch, so all three must change
// together.
constexpr int readId = 1;
constexpr int replaceId = 2;
constexpr int proofreadId = 3;

struct Combination {
    QChar key;
    Qt::KeyboardModifiers modifiers;
};

// Any id other than 1 or 2 falls to proofread. registerOne only passes the three known ids.
HotkeyPurpose purposeOf(int id)
{
    switch (id) {
    case readId:
        return {QStringLiteral("read"), QStringLiteral("Перевести выделенное")};
    case replaceId:
        return {QStringLiteral("replace"), QStringLiteral("Перевести и заменить")};
    default:
        return {QStringLiteral("proofread"), QStringLiteral("Проверить английский")};
    }
}

// Keys are the physical keys of T and P in the US layout; Option is Alt.
Combination combinationFor(int id, ShortcutStyle style)
{
    // controlOption uses Control+Alt as the base; any other style uses Alt alone. Replace adds
    // Shift, so with controlOption it becomes Control+Alt+Shift+T.
    const Qt::KeyboardModifiers base =
        style == ShortcutStyle::controlOption ? Qt::ControlModifier | Qt::AltModifier : Qt::AltModifier;
    switch (id) {
    case readId:
        return {QLatin1Char('t'), base};
    case replaceId:
        return {QLatin1Char('t'), base | Qt::ShiftModifier};
    default:
        return {QLatin1Char('p'), base};
    }
}

} // namespace

Hotkeys::Hotkeys(HotkeyService &service) : m_service(service)
{
    // The lambda captures this. shutdown clears the handler so that later presses no longer reach
    // this object.
    m_service.setPressHandler([this](int id) { dispatch(id); });
}

bool Hotkeys::registerOne(int id, ShortcutStyle style)
{
    const Combination combination = combinationFor(id, style);
    if (!m_service.registerHotkey(id, purposeOf(id), combination.key, combination.modifiers))
        return false;
    // Only accepted ids are recorded, so unregister releases exactly what the service holds.
    m_references.push_back(id);
    return true;
}

bool Hotkeys::sessionOffersShortcuts() const
{
    return m_service.isAvailable();
}

bool Hotkeys::registerStyle(ShortcutStyle style)
{
    unregister();
    for (int id : {readId, replaceId}) {
        if (!registerOne(id, style)) {
            // Never leave half of the translation pair registered.
            unregister();
            return false;
        }
    }
    // A refused proofreading key still returns true; only the flag records the refusal.
    m_proofreadingAvailable = registerOne(proofreadId, style);
    return true;
}

void Hotkeys::unregister()
{
    for (int id : m_references)
        m_service.unregisterHotkey(id);
    m_references.clear();
    m_proofreadingAvailable = false;
}

void Hotkeys::shutdown()
{
    unregister();
    m_service.setPressHandler({});
}

bool Hotkeys::dispatch(int id)
{
    Command command;
    switch (id) {
    case readId:
        command = Command::read;
        break;
    case replaceId:
        command = Command::replace;
        break;
    case proofreadId:
        command = Command::proofread;
        break;
    default:
        // Unknown ids return false without calling onCommand.
        return false;
    }
    // With no onCommand set, a known press is still reported as handled but is dropped.
    if (onCommand)
        onCommand(command);
    return true;
}
