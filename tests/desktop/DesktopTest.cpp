#include "tests/desktop/DesktopTest.h"

#include "platform/linux/LinuxPlatform.h"
#include "tools/test-desktop/TestDesktop.h"

#include <QDeadlineTimer>

DesktopTest::DesktopTest() = default;
DesktopTest::~DesktopTest() = default;

void DesktopTest::SetUp()
{
    if (const auto reason = missingTestDesktop())
        GTEST_SKIP() << reason->toStdString();
    m_backEnd = std::make_unique<LinuxPlatform>();
}

Platform DesktopTest::platform()
{
    return m_backEnd->platform();
}

bool DesktopTest::waitUntilFrontmost(qint64 processId)
{
    return waitUntilFrontmost(platform().workspace, processId);
}

bool DesktopTest::waitUntilFrontmost(Workspace &workspace, qint64 processId)
{
    QDeadlineTimer nextRequest(0);
    return waitUntil([&] {
        const auto front = workspace.frontmostApplication();
        if (front && front->processId == processId)
            return true;
        // A window manager may keep a new window from taking the focus
        // from a busy older one; a request on the user's behalf wins.
        if (nextRequest.hasExpired()) {
            if (const auto application = workspace.runningApplication(processId))
                workspace.activate(*application);
            nextRequest.setRemainingTime(500);
        }
        return false;
    });
}
