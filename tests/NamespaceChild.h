#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

// A test that needs a namespace of its own — a network of loopback alone
// ("-rn"), mounts of its own ("-rm") — runs again as a child of `unshare`.
namespace NamespaceChild {

inline constexpr char variable[] = "VELMORA_TEST_NAMESPACE_CHILD";

// True inside the child, which then does the test's work.
inline bool isChild() { return qEnvironmentVariableIsSet(variable); }

// Runs the current test again inside `unshare <flags>` and expects it to
// pass there; skips it where unshare cannot make the namespace.
inline void runCurrentTest(const QString &flags)
{
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {flags, QStringLiteral("true")});
    if (!probe.waitForFinished() || probe.exitCode() != 0)
        GTEST_SKIP() << "unshare " << flags.toStdString() << " is not available here";
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(variable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QStringLiteral("unshare"),
                {flags, QCoreApplication::applicationFilePath(),
                 QStringLiteral("--gtest_filter=%1.%2").arg(QLatin1String(test->test_suite_name()), QLatin1String(test->name()))});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0);
}

} // namespace NamespaceChild
