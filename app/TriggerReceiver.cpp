#include "app/TriggerReceiver.h"

#include <QDBusConnection>

#include <utility>

const QString TriggerReceiver::objectPath = QStringLiteral("/trigger");
const QString TriggerReceiver::interfaceName = QStringLiteral("local.dovrin.velmora.Trigger");

bool TriggerReceiver::publish()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots);
}

void TriggerReceiver::open()
{
    m_open = true;
    const QStringList held = std::exchange(m_held, {});
    for (const QString &action : held)
        run(action);
}

void TriggerReceiver::Trigger(const QString &action)
{
    if (m_open)
        run(action);
    else
        m_held.append(action);
}

void TriggerReceiver::run(const QString &action)
{
    if (const std::optional<Command> command = triggerCommand(action))
        emit commandRequested(*command);
}
