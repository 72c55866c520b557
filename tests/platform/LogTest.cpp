/*
 * Checks that a LogCapture in scope receives each VelmoraLog::write line in order, with its
 * category, level and message, and that VelmoraLog::boolean spells booleans as "true" and "false".
 */
#include "platform/Log.h"

#include <gtest/gtest.h>

TEST(Log, CaptureReceivesLinesWithCategoryAndLevel)
{
    LogCapture capture;
    VelmoraLog::write(LogCategory::workflow, LogLevel::info, QStringLiteral("selection_read characters=5"));
    VelmoraLog::write(LogCategory::navigation, LogLevel::standard,
                      QStringLiteral("screen=home home_visible=%1").arg(VelmoraLog::boolean(true)));
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].category, LogCategory::workflow);
    EXPECT_EQ(lines[0].level, LogLevel::info);
    EXPECT_EQ(lines[1].message, QStringLiteral("screen=home home_visible=true"));
    EXPECT_EQ(VelmoraLog::boolean(false), QStringLiteral("false"));
}
