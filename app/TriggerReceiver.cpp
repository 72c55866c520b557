#include "app/TriggerReceiver.h"

#include <QDBusConnection>

#include <dbus/dbus.h>

#include <climits>
#include <utility>

const QString TriggerReceiver::objectPath = QStringLiteral("/trigger");
const QString TriggerReceiver::interfaceName = QStringLiteral("local.dovrin.velmora.Trigger");

TriggerReceiver::TriggerReceiver(QObject *parent) : QObject(parent)
{
    m_spacing.setSingleShot(true);
    m_spacing.setInterval(spacingMs);
    connect(&m_spacing, &QTimer::timeout, this, &TriggerReceiver::runWaiting);
}

bool TriggerReceiver::publish()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // libdbus stops reading while the messages it holds pass 63 MB, and
    // reads on once the last of them is freed. Qt frees a call in the thread
    // it was delivered to, where the bus's socket notifier cannot be turned
    // back on: one 70 MB call would end all reading for good. Unpaused, a
    // call of any size the bus carries is read and refused.
    if (auto *connection = static_cast<DBusConnection *>(bus.internalPointer()))
        dbus_connection_set_max_received_size(connection, LONG_MAX);
    return bus.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots);
}

void TriggerReceiver::open()
{
    m_open = true;
    const std::vector<Command> held = std::exchange(m_held, {});
    for (const Command command : held)
        emit commandRequested(command);
}

void TriggerReceiver::Trigger(const QString &action)
{
    const std::optional<Command> command = triggerCommand(action);
    if (!command) {
        // The caller's text is not echoed: it may be of any size.
        if (calledFromDBus())
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("Trigger takes read, replace or proofread"));
        return;
    }
    if (!m_open) {
        m_held.push_back(*command);
        if (qsizetype(m_held.size()) > mostHeld)
            m_held.erase(m_held.begin());
    } else if (m_spacing.isActive()) {
        m_waiting = command;
    } else {
        emit commandRequested(*command);
        m_spacing.start();
    }
}

void TriggerReceiver::runWaiting()
{
    if (const std::optional<Command> command = std::exchange(m_waiting, std::nullopt)) {
        emit commandRequested(*command);
        m_spacing.start();
    }
}
