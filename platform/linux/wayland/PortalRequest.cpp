/*
 * Makes one asynchronous portal call and turns the portal's later Response signal into an
 * answered() emission. start() adds a fresh handle token to the options and subscribes to Response
 * on the request path built from the bus's unique name and that token. Only then does it send the
 * call. A Response, or an error reply to the call itself, ends the subscription through
 * stopListening() before answered() is emitted. A non-empty m_path marks a live subscription, so
 * the destructor may call stopListening() whatever state the request is in.
 */
#include "platform/linux/wayland/PortalRequest.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

#include <atomic>

const QString PortalRequest::service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalRequest::desktopPath = QStringLiteral("/org/freedesktop/portal/desktop");

namespace {

const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

// One process-wide counter, atomic so that requests started on different threads still get
// distinct tokens: the first call gives "velmora1", the next "velmora2".
QString nextHandleToken()
{
    static std::atomic<unsigned> count{0};
    return QStringLiteral("velmora%1").arg(++count);
}

} // namespace

PortalRequest::PortalRequest(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus)) {}

PortalRequest::~PortalRequest()
{
    stopListening();
}

void PortalRequest::start(const QString &interface, const QString &method, QVariantList arguments)
{
    const QString token = nextHandleToken();
    // The last argument must be the options map. Any other value turns into an empty map through
    // toMap(). The map goes back in with the token added, so the argument count is unchanged.
    QVariantMap options = arguments.takeLast().toMap();
    options.insert(QStringLiteral("handle_token"), token);
    arguments.append(options);
    // The portal may answer before the call returns, so listen first, on the
    // path it will use: the caller's unique name without ':' and with '_'
    // for '.'.
    const QString sender = m_bus.baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    // For the unique name ":1.42" and token "velmora3" this gives
    // "/org/freedesktop/portal/desktop/request/1_42/velmora3".
    m_path = desktopPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    m_bus.connect(service, m_path, requestInterface, QStringLiteral("Response"), this,
                  SLOT(onResponse(uint, QVariantMap)));

    QDBusMessage call = QDBusMessage::createMethodCall(service, desktopPath, interface, method);
    call.setArguments(arguments);
    // The watcher is a child of this request and frees itself once the call finishes.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        // A successful reply only carries the request path, and the answer still waits for
        // Response. Only an error ends the request here.
        if (call->isError()) {
            stopListening();
            emit answered(failed, {});
        }
    });
}

void PortalRequest::onResponse(uint response, const QVariantMap &results)
{
    // Unsubscribing before the emission lets a slot call start() again without its new
    // subscription being cleared afterwards.
    stopListening();
    emit answered(response, results);
}

void PortalRequest::stopListening()
{
    // An empty path means nothing is subscribed.
    if (m_path.isEmpty())
        return;
    m_bus.disconnect(service, m_path, requestInterface, QStringLiteral("Response"), this,
                     SLOT(onResponse(uint, QVariantMap)));
    m_path.clear();
}
