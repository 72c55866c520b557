/*
 * Runs the helper X client program, either to type a key combination or to hold a grab on one. The
 * grabbing process lives as long as this object.
 */
#include "tests/desktop/OtherXClient.h"

#include <stdexcept>

void OtherXClient::type(const QString &combination)
{
    if (QProcess::execute(QStringLiteral(VELMORA_X_CLIENT), {QStringLiteral("type"), combination}) != 0)
        throw std::runtime_error("cannot type " + combination.toStdString());
}

OtherXClient::OtherXClient(const QString &grabbedCombination)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(VELMORA_X_CLIENT), {QStringLiteral("grab"), grabbedCombination});
    if (!m_process.waitForReadyRead(5000))
        throw std::runtime_error("the other X client did not answer");
    // The helper's first line says whether it got the grab; any other answer leaves m_holdsGrab
    // false.
    m_holdsGrab = m_process.readLine().trimmed() == "grabbed";
}

OtherXClient::~OtherXClient()
{
    // Closing the helper's input is the first way to end it; if it is still running after three
    // seconds, it is killed.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(3000))
        m_process.kill();
    m_process.waitForFinished(1000);
}
