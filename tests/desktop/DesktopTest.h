#pragma once

#include <gtest/gtest.h>

#include <QString>

#include <functional>
#include <optional>

// Base of the test cases that need the virtual desktop of with-test-desktop.
// They are skipped, with the reason, where it could not start.
class DesktopTest : public testing::Test {
public:
    // Why there is no desktop to test on; none when there is one.
    static std::optional<QString> missingDesktop();

protected:
    void SetUp() override;

    // Runs the event loop until `condition` holds or `timeoutMs` passed.
    static bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 3000);
};
