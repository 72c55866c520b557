#include <QApplication>
#include <QFont>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Inter where it is installed (the test packages bring it), so text
    // measures the same on every machine.
    QApplication::setFont(QFont(QStringLiteral("Inter")));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
