#include "SingleInstance.h"

#include "app/ApplicationId.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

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
    if (bus.registerService(applicationId))
        return true;
    bus.unregisterObject(objectPath);
    const QDBusMessage reopen = QDBusMessage::createMethodCall(applicationId, objectPath, applicationId, QStringLiteral("Reopen"));
    bus.call(reopen, QDBus::Block, 2000);
    return false;
}

void SingleInstance::Reopen() { emit reopenRequested(); }
