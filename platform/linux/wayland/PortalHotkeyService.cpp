#include "platform/linux/wayland/PortalHotkeyService.h"

#include "platform/linux/wayland/PortalRequest.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>
#include <QEventLoop>
#include <QList>
#include <QTimer>

#include <xkbcommon/xkbcommon.h>

#include <utility>

using PortalShortcuts = QList<std::pair<QString, QVariantMap>>;
Q_DECLARE_METATYPE(PortalShortcuts)

namespace {

const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// The desktop keeps what the user made of a session's shortcuts under the
// session's token, so each set of preferred triggers (each style) gets a
// token of its own and a later session with it finds them again.
QString sessionToken(const QString &firstTrigger)
{
    QString token = QStringLiteral("velmora");
    if (!firstTrigger.isEmpty())
        token += QLatin1Char('_') + firstTrigger.toLower();
    for (QChar &c : token) {
        if (!c.isLetterOrNumber() || c.unicode() > 127)
            c = QLatin1Char('_');
    }
    return token;
}

} // namespace

PortalHotkeyService::PortalHotkeyService(QDBusConnection bus) : m_bus(std::move(bus))
{
    qDBusRegisterMetaType<std::pair<QString, QVariantMap>>();
    qDBusRegisterMetaType<PortalShortcuts>();
    // Naming the portal as the sender lets the bus deliver its signals only:
    // another client could otherwise start Velmora's workflows with them.
    m_bus.connect(PortalRequest::service, PortalRequest::desktopPath, shortcutsInterface, QStringLiteral("Activated"),
                  this, SLOT(onActivated(QDBusMessage)));
}

PortalHotkeyService::~PortalHotkeyService()
{
    closeSession();
}

std::unique_ptr<PortalHotkeyService> PortalHotkeyService::open(QDBusConnection bus, int timeoutMs)
{
    if (!bus.isConnected())
        return nullptr;
    QDBusMessage get = QDBusMessage::createMethodCall(PortalRequest::service, PortalRequest::desktopPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << shortcutsInterface << QStringLiteral("version");
    const QDBusReply<QDBusVariant> version = bus.call(get, QDBus::Block, timeoutMs);
    if (!version.isValid() || version.value().variant().toUInt() < 1)
        return nullptr;
    std::unique_ptr<PortalHotkeyService> service(new PortalHotkeyService(bus));
    if (!service->openProbeSession(timeoutMs))
        return nullptr;
    return service;
}

// A portal may list the interface while the back end it picked for the
// desktop cannot serve it (a KDE back end outside Plasma); only a session
// shows that it works.
bool PortalHotkeyService::openProbeSession(int timeoutMs)
{
    PortalRequest request(m_bus);
    QEventLoop loop;
    bool opened = false;
    connect(&request, &PortalRequest::answered, &loop, [&](uint response, const QVariantMap &results) {
        opened = response == 0;
        if (opened)
            m_session = results.value(QStringLiteral("session_handle")).toString();
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    request.start(shortcutsInterface, QStringLiteral("CreateSession"),
                  {QVariantMap{{QStringLiteral("session_handle_token"), sessionToken({})}}});
    loop.exec();
    closeSession();
    return opened;
}

QString PortalHotkeyService::trigger(QChar key, Qt::KeyboardModifiers modifiers)
{
    char name[64];
    const xkb_keysym_t keysym = xkb_utf32_to_keysym(key.unicode());
    if (keysym == XKB_KEY_NoSymbol || xkb_keysym_get_name(keysym, name, sizeof name) <= 0)
        return {};
    QString text;
    if (modifiers & Qt::ControlModifier)
        text += QStringLiteral("CTRL+");
    if (modifiers & Qt::AltModifier)
        text += QStringLiteral("ALT+");
    if (modifiers & Qt::ShiftModifier)
        text += QStringLiteral("SHIFT+");
    if (modifiers & Qt::MetaModifier)
        text += QStringLiteral("LOGO+");
    return text + QString::fromLatin1(name);
}

bool PortalHotkeyService::registerHotkey(int id, const HotkeyPurpose &purpose, QChar key,
                                         Qt::KeyboardModifiers modifiers)
{
    const QString wanted = trigger(key, modifiers);
    if (wanted.isEmpty())
        return false;
    m_wanted[id] = Shortcut{purpose, wanted};
    scheduleBinding();
    return true;
}

void PortalHotkeyService::unregisterHotkey(int id)
{
    if (m_wanted.erase(id) != 0)
        scheduleBinding();
}

void PortalHotkeyService::setPressHandler(std::function<void(int id)> handler)
{
    m_handler = std::move(handler);
}

// Registrations come one at a time; the desktop gets them together once the
// caller is done, in one session.
void PortalHotkeyService::scheduleBinding()
{
    if (m_bindingScheduled)
        return;
    m_bindingScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_bindingScheduled = false;
        bindWanted();
    });
}

void PortalHotkeyService::bindWanted()
{
    // A binding under way picks the newest wish up when it ends.
    if (m_binding || m_wanted == m_bound)
        return;
    closeSession();
    m_bound = m_wanted;
    if (m_bound.empty())
        return;
    m_binding = true;
    auto *request = new PortalRequest(m_bus, this);
    connect(request, &PortalRequest::answered, this, [this, request](uint response, const QVariantMap &results) {
        request->deleteLater();
        if (response != 0) {
            m_binding = false;
            return;
        }
        m_session = results.value(QStringLiteral("session_handle")).toString();
        bindShortcuts();
    });
    // The KDE back end of Debian 12 binds only the shortcuts a session is
    // created with (and answers BindShortcuts by opening its settings), so
    // they go along here too.
    request->start(shortcutsInterface, QStringLiteral("CreateSession"),
                   {QVariantMap{{QStringLiteral("session_handle_token"), sessionToken(m_bound.begin()->second.trigger)},
                                {QStringLiteral("shortcuts"), portalShortcuts(m_bound)}}});
}

void PortalHotkeyService::bindShortcuts()
{
    auto *request = new PortalRequest(m_bus, this);
    connect(request, &PortalRequest::answered, this, [this, request] {
        request->deleteLater();
        m_binding = false;
        bindWanted();
    });
    request->start(shortcutsInterface, QStringLiteral("BindShortcuts"),
                   {QVariant::fromValue(QDBusObjectPath(m_session)), portalShortcuts(m_bound), QString(),
                    QVariantMap{}});
}

void PortalHotkeyService::closeSession()
{
    if (m_session.isEmpty())
        return;
    m_bus.asyncCall(QDBusMessage::createMethodCall(PortalRequest::service, m_session, sessionInterface,
                                                   QStringLiteral("Close")));
    m_session.clear();
}

QVariant PortalHotkeyService::portalShortcuts(const Shortcuts &shortcuts) const
{
    PortalShortcuts list;
    for (const auto &[id, shortcut] : shortcuts) {
        list.append({shortcut.purpose.name,
                     QVariantMap{{QStringLiteral("description"), shortcut.purpose.description},
                                 {QStringLiteral("preferred_trigger"), shortcut.trigger}}});
    }
    return QVariant::fromValue(list);
}

// QtDBus (6.4) refuses to connect a slot with the signal's own argument
// types, so the message is taken apart here.
void PortalHotkeyService::onActivated(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 2 || arguments[0].value<QDBusObjectPath>().path() != m_session || !m_handler)
        return;
    const QString shortcut = arguments[1].toString();
    for (const auto &[id, bound] : m_bound) {
        if (bound.purpose.name == shortcut) {
            m_handler(id);
            return;
        }
    }
}
