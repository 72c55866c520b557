/*
 * Queries KDE's global shortcut daemon over the session bus, making one blocking call per query on
 * the component's object path. keys decodes the allShortcutInfos array and keeps only each
 * shortcut's name with its active keys. press asks the daemon to invoke the shortcut and ignores
 * the reply.
 */
#include "tools/test-desktop/ShortcutDaemon.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>

namespace {

QDBusMessage callComponent(const QString &component, const QString &method, const QVariantList &arguments = {})
{
    // The object path is "/component/" followed by the name, for example "/component/foo" for
    // "foo".
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/component/") + component,
        QStringLiteral("org.kde.kglobalaccel.Component"), method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call);
}

} // namespace

namespace ShortcutDaemon {

bool isActive(const QString &component)
{
    const QDBusMessage reply = callComponent(component, QStringLiteral("isActive"));
    // An error reply or a reply with no argument reads as inactive.
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
}

std::map<QString, QList<int>> keys(const QString &component)
{
    std::map<QString, QList<int>> keys;
    const QDBusMessage reply = callComponent(component, QStringLiteral("allShortcutInfos"));
    if (reply.type() != QDBusMessage::ReplyMessage)
        return keys;
    // a(ssssssaiai): shortcut, its name, component, its name, context, its name, keys, default keys
    const QDBusArgument infos = reply.arguments().value(0).value<QDBusArgument>();
    infos.beginArray();
    while (!infos.atEnd()) {
        // Only text[0], the shortcut's own name, is kept; the other five strings and the default
        // keys are read just to move past them.
        QString text[6];
        QList<int> active;
        QList<int> defaults;
        infos.beginStructure();
        for (QString &field : text)
            infos >> field;
        infos >> active >> defaults;
        infos.endStructure();
        // A name that appears twice keeps the keys of its last entry.
        keys[text[0]] = active;
    }
    infos.endArray();
    return keys;
}

void press(const QString &component, const QString &shortcut)
{
    callComponent(component, QStringLiteral("invokeShortcut"), {shortcut});
}

} // namespace ShortcutDaemon
