#include "SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

const QString SingleInstance::busName = QStringLiteral("local.dovrin.velmora");

namespace {

const QString objectPath = QStringLiteral("/");

} // namespace

bool SingleInstance::claim()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return true;
    // The object first, so a re-open that arrives right after the name was
    // taken finds it.
    bus.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots);
    if (bus.registerService(busName))
        return true;
    bus.unregisterObject(objectPath);
    const QDBusMessage reopen = QDBusMessage::createMethodCall(busName, objectPath, busName, QStringLiteral("Reopen"));
    bus.call(reopen, QDBus::Block, 2000);
    return false;
}

void SingleInstance::Reopen() { emit reopenRequested(); }
