#include "tests/desktop/DesktopTest.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

std::optional<QString> DesktopTest::missingDesktop()
{
    const QString reason = qEnvironmentVariable("VELMORA_TEST_DESKTOP_MISSING");
    if (!reason.isEmpty())
        return "no test desktop: " + reason;
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return QStringLiteral("no test desktop: run the case through tests/desktop/with-test-desktop");
    return std::nullopt;
}

void DesktopTest::SetUp()
{
    if (const auto reason = missingDesktop())
        GTEST_SKIP() << reason->toStdString();
}

bool DesktopTest::waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}
