/*
 * Drives a separate X client program: each static method packs its arguments into a command word
 * and a "x,y" style argument, starts the program once and waits for it to exit, throwing
 * std::runtime_error on failure. An instance instead keeps the program running in grab mode for
 * its lifetime, learns from its first output line whether the grab was taken, and ends it in the
 * destructor.
 */
#include "tools/test-desktop/OtherXClient.h"

#include "tools/test-desktop/WaitUntil.h"

#include <stdexcept>

namespace {

// The event loop keeps running meanwhile: this process must see a press
// while the keys are still down, as it does when a person types.
void run(const QStringList &arguments)
{
    // Throws when the client does not start within 5 s, waitUntil gives up before it ends, or it
    // exits with a non-zero code.
    QProcess client;
    client.start(QStringLiteral(VELMORA_X_CLIENT), arguments);
    if (!client.waitForStarted(5000) || !waitUntil([&] { return client.state() == QProcess::NotRunning; }) ||
        client.exitCode() != 0)
        throw std::runtime_error("the other X client failed: " + arguments.join(' ').toStdString());
}

// For example, the point (10, 20) becomes "10,20".
QString place(QPoint point)
{
    return QStringLiteral("%1,%2").arg(point.x()).arg(point.y());
}

} // namespace

void OtherXClient::type(const QString &combination)
{
    run({QStringLiteral("type"), combination});
}

void OtherXClient::hold(const QString &combination, int milliseconds)
{
    run({QStringLiteral("type"), combination, QString::number(milliseconds)});
}

void OtherXClient::click(QPoint point, Qt::MouseButton button)
{
    // Only the right button adds ",right", as in "10,20,right"; every other button is sent with no
    // suffix.
    run({QStringLiteral("click"), place(point) + (button == Qt::RightButton ? QStringLiteral(",right") : QString())});
}

void OtherXClient::clicks(QPoint point, int count)
{
    // For example, a double click at (10, 20) is sent as "10,20,2".
    run({QStringLiteral("clicks"), place(point) + QStringLiteral(",%1").arg(count)});
}

void OtherXClient::drag(QPoint from, QPoint to)
{
    // Both points go in one argument, as in "10,20,300,400".
    run({QStringLiteral("drag"), place(from) + u',' + place(to)});
}

void OtherXClient::move(QPoint point)
{
    run({QStringLiteral("move"), place(point)});
}

void OtherXClient::clickUnseen(QPoint point)
{
    QProcess client;
    client.start(QStringLiteral(VELMORA_X_CLIENT), {QStringLiteral("click"), place(point)});
    // Blocks with no event loop for at most 5 s, and throws when the client has not finished by
    // then or exits non-zero.
    if (!client.waitForFinished(5000) || client.exitCode() != 0)
        throw std::runtime_error("the other X client could not click");
}

OtherXClient::OtherXClient(const QString &grabbedCombination)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(VELMORA_X_CLIENT), {QStringLiteral("grab"), grabbedCombination});
    // The constructor throws when nothing is printed within 5 s. Otherwise only a first line
    // reading "grabbed" counts as holding the grab; any other line leaves holdsGrab false.
    if (!m_process.waitForReadyRead(5000))
        throw std::runtime_error("the other X client did not answer");
    m_holdsGrab = m_process.readLine().trimmed() == "grabbed";
}

OtherXClient::~OtherXClient()
{
    // The client gets end of input and three seconds to exit, then it is killed and given one more
    // second to be reaped.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(3000))
        m_process.kill();
    m_process.waitForFinished(1000);
}
