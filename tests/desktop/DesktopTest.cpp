/*
 * Fixture for cases on the virtual test desktop: SetUp skips when no desktop is available,
 * otherwise creates the LinuxPlatform whose workspace waitUntilFrontmost polls.
 */
#include "tests/desktop/DesktopTest.h"

#include "platform/linux/LinuxPlatform.h"
#include "tools/test-desktop/TestDesktop.h"
#include "tools/test-desktop/WaitUntilFrontmost.h"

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
    return ::waitUntilFrontmost(platform().workspace, processId);
}
