#include "platform/linux/atspi/A11yBusTrust.h"

#include "platform/Keyboard.h"
#include "platform/linux/atspi/AccessibilityTimeout.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>

namespace {

const QString busService = QStringLiteral("org.a11y.Bus");
const QString busPath = QStringLiteral("/org/a11y/bus");
const QString statusInterface = QStringLiteral("org.a11y.Status");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// The permission poll asks every 1.5 s; a hung bus must not stall it.
constexpr int callTimeoutMs = 500;

QDBusMessage callBus(const QDBusMessage &message)
{
    return QDBusConnection::sessionBus().call(message, QDBus::Block, accessibilityTimeoutMs(callTimeoutMs));
}

bool busAnswers()
{
    const QDBusMessage reply =
        callBus(QDBusMessage::createMethodCall(busService, busPath, busService, QStringLiteral("GetAddress")));
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().value(0).toString().isEmpty();
}

bool accessibilityEnabled()
{
    QDBusMessage get = QDBusMessage::createMethodCall(busService, busPath, propertiesInterface, QStringLiteral("Get"));
    get << statusInterface << QStringLiteral("IsEnabled");
    const QDBusMessage reply = callBus(get);
    return reply.type() == QDBusMessage::ReplyMessage &&
           reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
}

} // namespace

A11yBusTrust::A11yBusTrust(const Keyboard *syntheticInput) : m_syntheticInput(syntheticInput) {}

bool A11yBusTrust::isTrusted() const
{
    return (!m_syntheticInput || m_syntheticInput->canPostCommands()) && accessibilityEnabled() && busAnswers();
}

bool A11yBusTrust::requestTrust()
{
    QDBusMessage set = QDBusMessage::createMethodCall(busService, busPath, propertiesInterface, QStringLiteral("Set"));
    set << statusInterface << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(true));
    callBus(set);
    return isTrusted();
}

void A11yBusTrust::openSettings()
{
    // Fixed programs and arguments; nothing from outside reaches the command.
    const std::pair<QString, QStringList> candidates[] = {
        {QStringLiteral("gnome-control-center"), {QStringLiteral("universal-access")}},
        {QStringLiteral("systemsettings"), {QStringLiteral("kcm_access")}},
    };
    for (const auto &[program, arguments] : candidates) {
        const QString path = QStandardPaths::findExecutable(program);
        if (!path.isEmpty()) {
            QProcess::startDetached(path, arguments);
            return;
        }
    }
}
