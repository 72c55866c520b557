#pragma once

#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "tools/test-desktop/WaitUntil.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class LinuxPlatform;

// Base of the test cases that need a virtual test desktop, with the real back
// end of its session: X11 under with-test-desktop, Wayland under
// with-test-wayland. They are skipped, with the reason, where the desktop
// could not start.
class DesktopTest : public testing::Test {
public:
    DesktopTest();
    ~DesktopTest() override;

protected:
    void SetUp() override;

    Platform platform();
    // Waits until the process owns the active window, asking the window
    // manager for it if need be.
    bool waitUntilFrontmost(qint64 processId);

private:
    std::unique_ptr<LinuxPlatform> m_backEnd;
};
