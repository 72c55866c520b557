#include "tools/test-desktop/TestDesktop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>

#include <memory>

// Desktop cases run inside a full application on the virtual desktop; without
// one, inside a core application so every case can report its skip.
int main(int argc, char **argv)
{
    std::unique_ptr<QCoreApplication> app;
    if (missingTestDesktop())
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QApplication>(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
