#include "app/TriggerReceiver.h"

#include <QDBusConnection>

const QString TriggerReceiver::objectPath = QStringLiteral("/trigger");
const QString TriggerReceiver::interfaceName = QStringLiteral("local.dovrin.velmora.Trigger");

bool TriggerReceiver::publish()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots);
}

void TriggerReceiver::Trigger(const QString &action)
{
    if (action == QLatin1String("read"))
        emit readRequested();
    else if (action == QLatin1String("replace"))
        emit replaceRequested();
    else if (action == QLatin1String("proofread"))
        emit proofreadRequested();
}
