#pragma once

#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "tools/test-desktop/WaitUntil.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class X11Platform;

// Base of the test cases that need the virtual desktop of with-test-desktop,
// with the real X11 back end on it. They are skipped, with the reason, where
// the desktop could not start.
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
    std::unique_ptr<X11Platform> m_backEnd;
};
