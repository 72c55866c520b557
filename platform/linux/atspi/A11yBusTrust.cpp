/*
 * Decides accessibility trust from two questions to the a11y bus service: whether IsEnabled is
 * true, and then whether GetAddress returns a non-empty address. The constructor asks both once
 * and blocks. After that, isTrusted returns the stored answer and starts ask, whose background
 * chain of ask, askWhetherTheBusAnswers and conclude updates m_busTrusted. m_asking keeps one
 * chain out at a time, and m_askAgain queues a single rerun, which requestTrust uses after
 * switching IsEnabled on.
 */
#include "platform/linux/atspi/A11yBusTrust.h"

#include "platform/Keyboard.h"
#include "platform/linux/atspi/AccessibilityTimeout.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>

#include <utility>

namespace {

const QString busService = QStringLiteral("org.a11y.Bus");
const QString busPath = QStringLiteral("/org/a11y/bus");
const QString statusInterface = QStringLiteral("org.a11y.Status");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// The deadline of each question; the permission poll asks every 1.5 s.
constexpr int callTimeoutMs = 500;

int callTimeout() { return accessibilityTimeoutMs(callTimeoutMs); }

QDBusMessage getAddress()
{
    return QDBusMessage::createMethodCall(busService, busPath, busService, QStringLiteral("GetAddress"));
}

QDBusMessage getEnabled()
{
    QDBusMessage get = QDBusMessage::createMethodCall(busService, busPath, propertiesInterface, QStringLiteral("Get"));
    get << statusInterface << QStringLiteral("IsEnabled");
    return get;
}

bool answersAddress(const QDBusMessage &reply)
{
    // Only a normal reply whose first argument is a non-empty string counts. An error or an empty
    // address means the bus does not answer.
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().value(0).toString().isEmpty();
}

bool answersEnabled(const QDBusMessage &reply)
{
    // The property arrives wrapped in a D-Bus variant; an error or a missing argument reads as
    // false.
    return reply.type() == QDBusMessage::ReplyMessage &&
           reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
}

bool cameTooLate(const QDBusMessage &reply)
{
    const QDBusError::ErrorType error = QDBusError(reply).type();
    // Only no-reply and time-out errors count as late. Any other error is a real answer and turns
    // trust off.
    return reply.type() == QDBusMessage::ErrorMessage && (error == QDBusError::NoReply || error == QDBusError::Timeout);
}

// Runs `then` with the reply once the call has been answered or its deadline
// has passed.
template <class Then>
void callInBackground(const QDBusMessage &message, const A11yBusTrust *owner, Then then)
{
    // Parenting each watcher to the owner means pending watchers go with it, and the owner as
    // connection context keeps `then` from running after the owner is gone.
    auto *call = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message, callTimeout()),
                                             const_cast<A11yBusTrust *>(owner));
    QObject::connect(call, &QDBusPendingCallWatcher::finished, owner, [then](QDBusPendingCallWatcher *finished) {
        // deleteLater is used because the watcher is still emitting finished.
        finished->deleteLater();
        then(finished->reply());
    });
}

} // namespace

A11yBusTrust::A11yBusTrust(const Keyboard *syntheticInput) : m_syntheticInput(syntheticInput)
{
    // At start nothing else has reached Velmora over the bus yet; the launch
    // needs this answer (it opens the home window without trust).
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Each call blocks up to the time-out. The address is asked only when IsEnabled answered true,
    // and a late or failed answer leaves trust false until a background answer changes it.
    m_busTrusted = answersEnabled(bus.call(getEnabled(), QDBus::Block, callTimeout())) &&
                   answersAddress(bus.call(getAddress(), QDBus::Block, callTimeout()));
}

bool A11yBusTrust::isTrusted() const
{
    ask();
    // The answer is the stored one, so whatever ask learns shows on a later call. With a keyboard,
    // trust also needs that keyboard to be able to post commands.
    return (!m_syntheticInput || m_syntheticInput->canPostCommands()) && m_busTrusted;
}

bool A11yBusTrust::requestTrust()
{
    QDBusMessage set = QDBusMessage::createMethodCall(busService, busPath, propertiesInterface, QStringLiteral("Set"));
    set << statusInterface << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(true));
    // ask(true) runs whatever the Set reply is. If a chain is already out, it queues one more, so
    // the switch is seen.
    callInBackground(set, this, [this](const QDBusMessage &) { ask(true); });
    return isTrusted();
}

void A11yBusTrust::ask(bool again) const
{
    // A call made while a chain is out only records a rerun, and plain isTrusted calls never queue
    // one.
    if (m_asking) {
        m_askAgain = m_askAgain || again;
        return;
    }
    m_asking = true;
    callInBackground(getEnabled(), this, [this](const QDBusMessage &reply) {
        // As in the constructor, the address is asked only after IsEnabled answered true.
        if (answersEnabled(reply))
            askWhetherTheBusAnswers();
        else
            conclude(reply, false);
    });
}

void A11yBusTrust::askWhetherTheBusAnswers() const
{
    callInBackground(getAddress(), this, [this](const QDBusMessage &reply) { conclude(reply, answersAddress(reply)); });
}

void A11yBusTrust::conclude(const QDBusMessage &reply, bool trusted) const
{
    // A late reply keeps the previous value, so a slow bus cannot turn trust off.
    if (!cameTooLate(reply))
        m_busTrusted = trusted;
    m_asking = false;
    // exchange clears the flag before the rerun, so at most one extra chain follows each one.
    if (std::exchange(m_askAgain, false))
        ask();
}

void A11yBusTrust::openSettings()
{
    // Fixed programs and arguments; nothing from outside reaches the command.
    const std::pair<QString, QStringList> candidates[] = {
        {QStringLiteral("gnome-control-center"), {QStringLiteral("universal-access")}},
        {QStringLiteral("systemsettings"), {QStringLiteral("kcm_access")}},
    };
    for (const auto &[program, arguments] : candidates) {
        // The first program found on PATH wins; when neither is found, nothing happens.
        const QString path = QStandardPaths::findExecutable(program);
        if (!path.isEmpty()) {
            // The program is started detached, and its success is not checked.
            QProcess::startDetached(path, arguments);
            return;
        }
    }
}
