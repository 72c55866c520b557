#include <QCoreApplication>

#include <gtest/gtest.h>

// Test cases run inside a core application so coroutines, timers and queued
// calls have an event loop (driven by QCoro::waitFor in the tests).
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
