/*
 * Announces the running application in a desktop notification sent over the session bus, and runs
 * the open callback when that notification is clicked. The constructor subscribes to ActionInvoked
 * before anything is sent. send issues Notify asynchronously and keeps the id it returns, and
 * actionInvoked matches later signals against that id.
 */
#include "app/StartNotification.h"

#include "app/ApplicationId.h"
#include "platform/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
// The action key the notification spec reserves for a click on the notification itself; the label
// paired with it in send is the visible button text.
const QString openAction = QStringLiteral("default");

void log(const QString &message) { VelmoraLog::write(LogCategory::workflow, LogLevel::standard, message); }

} // namespace

StartNotification::StartNotification(std::function<void()> onOpen, QObject *parent)
    : QObject(parent), m_onOpen(std::move(onOpen))
{
    // The server emits this for any notification on the bus, so actionInvoked does the filtering.
    QDBusConnection::sessionBus().connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                                          SLOT(actionInvoked(uint, QString)));
}

QString StartNotification::summary() { return QStringLiteral("Velmora работает"); }

QString StartNotification::body(std::optional<ShortcutStyle> style)
{
    const QString home = QStringLiteral("Окно Velmora открывается из меню приложений или щелчком по этому уведомлению.");
    if (!style)
        return home;
    return QStringLiteral("Выдели текст и нажми %1 — перевод, %2 — перевод с заменой, %3 — проверка английского.\n")
               .arg(style->readLabel(), style->writeLabel(), style->proofreadingLabel()) +
           home;
}

void StartNotification::send(std::optional<ShortcutStyle> style)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), applicationId}};
    // Notify's arguments in spec order: app name, replaces_id 0 for a new notification, icon,
    // summary, body, action key/label pairs, hints, and an expire timeout of -1, which leaves the
    // duration to the server.
    call << QStringLiteral("Velmora") << uint(0) << applicationId << summary() << body(style)
         << QStringList{openAction, QStringLiteral("Открыть Velmora")} << hints << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        const QDBusPendingReply<uint> reply = *finished;
        if (reply.isError()) {
            log(QStringLiteral("notification_failed reason=%1").arg(reply.error().message()));
            return;
        }
        m_id = reply.value();
        log(QStringLiteral("notification_shown id=%1").arg(m_id));
    });
}

void StartNotification::actionInvoked(uint id, const QString &action)
{
    // m_id stays 0 until Notify answers, so an action that arrives before the answer, or after a
    // failed send, is ignored.
    if (m_id != 0 && id == m_id && action == openAction && m_onOpen)
        m_onOpen();
}
