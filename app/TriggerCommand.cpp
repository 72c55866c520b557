/*
 * Handles the --trigger command line in a short-lived process. It checks the word after the flag,
 * makes sure the running instance holds its bus name, and makes one blocking Trigger call. It
 * returns the exit status for the process.
 */
#include "app/TriggerCommand.h"

#include "app/ApplicationId.h"
#include "app/TriggerReceiver.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <cstdio>

namespace TriggerCommand {

namespace {

constexpr int answerTimeoutMs = 2000;

int fail(int status, const QString &line)
{
    std::fputs(qPrintable(QStringLiteral("velmora: %1\n").arg(line)), stderr);
    return status;
}

} // namespace

std::optional<int> run(int &argc, char **argv, const QStringList &arguments)
{
    const qsizetype flag = arguments.indexOf(QStringLiteral("--trigger"));
    if (flag < 0)
        return std::nullopt;
    // value() gives an empty string when the flag is the last argument; that string goes through
    // the same check as any other word.
    const QString action = arguments.value(flag + 1);
    if (!triggerCommand(action))
        return fail(2, QStringLiteral("--trigger takes read, replace or proofread"));

    // The bus connection needs a core application; the argument check above runs without one.
    QCoreApplication application(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(applicationId).value())
        return fail(1, QStringLiteral("Velmora is not running"));
    QDBusMessage call = QDBusMessage::createMethodCall(applicationId, TriggerReceiver::objectPath,
                                                       TriggerReceiver::interfaceName, QStringLiteral("Trigger"));
    call << action;
    const QDBusMessage answer = bus.call(call, QDBus::Block, answerTimeoutMs);
    // A call that is not answered within 2 seconds also comes back as an error message, and ends
    // with status 1.
    if (answer.type() == QDBusMessage::ErrorMessage)
        return fail(1, QStringLiteral("Velmora did not take the trigger: %1").arg(answer.errorMessage()));
    return 0;
}

} // namespace TriggerCommand
