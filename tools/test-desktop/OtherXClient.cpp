#include "tools/test-desktop/OtherXClient.h"

#include "tools/test-desktop/WaitUntil.h"

#include <stdexcept>

void OtherXClient::type(const QString &combination)
{
    // The event loop keeps running meanwhile: this process must see the
    // press while the keys are still down, as it does when a person types.
    QProcess typist;
    typist.start(QStringLiteral(VELMORA_X_CLIENT), {QStringLiteral("type"), combination});
    if (!typist.waitForStarted(5000) ||
        !waitUntil([&] { return typist.state() == QProcess::NotRunning; }) || typist.exitCode() != 0)
        throw std::runtime_error("cannot type " + combination.toStdString());
}

OtherXClient::OtherXClient(const QString &grabbedCombination)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(VELMORA_X_CLIENT), {QStringLiteral("grab"), grabbedCombination});
    if (!m_process.waitForReadyRead(5000))
        throw std::runtime_error("the other X client did not answer");
    m_holdsGrab = m_process.readLine().trimmed() == "grabbed";
}

OtherXClient::~OtherXClient()
{
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(3000))
        m_process.kill();
    m_process.waitForFinished(1000);
}
