/*
 * Tests the `--trigger` command end to end, with this process standing in for a running Velmora by
 * publishing its TriggerReceiver and registering the application id on the session bus. Each test
 * runs the executable or a Python caller as a child process, then checks its exit status, its
 * output and the commands the receiver emitted into `received`. startLaunchingInstance publishes
 * without calling open(), and calls made then are only delivered once open() runs; startInstance
 * does both steps. stopInstance, run after each test, drops both registrations.
 */
#include "app/ApplicationId.h"
#include "app/TriggerReceiver.h"

#include "tools/test-desktop/WaitUntil.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// The status stays -1 when the process did not end within the wait.
struct Outcome {
    int status = -1;
    QByteArray output;
    QByteArray error;
};

// Runs `velmora --trigger …` on this test's private session bus while this
// process keeps answering calls on it.
Outcome trigger(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(VELMORA_EXECUTABLE), arguments);
    // Polling with waitUntil rather than a blocking wait lets this process answer the child's call
    // while it runs.
    const bool ended = waitUntil([&] { return process.state() == QProcess::NotRunning; }, 10000);
    EXPECT_TRUE(ended) << "velmora --trigger did not end";
    return {ended ? process.exitCode() : -1, process.readAllStandardOutput(), process.readAllStandardError()};
}

class TriggerCommandTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Without a session bus there is nothing to register on, so the test is skipped rather
        // than failed.
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus";
        // Each command is recorded by its trigger name, so tests compare it directly with the word
        // passed on the command line.
        QObject::connect(&receiver, &TriggerReceiver::commandRequested,
                         [this](Command command) { received.append(triggerName(command)); });
    }

    void TearDown() override { stopInstance(); }

    // This process plays the running Velmora, before its launch has run.
    void startLaunchingInstance()
    {
        // Both steps must succeed: a call with no registered service name gets "not running", as
        // the first case of FailuresSayWhyInOneLine checks.
        ASSERT_TRUE(receiver.publish());
        ASSERT_TRUE(QDBusConnection::sessionBus().registerService(applicationId));
    }

    void startInstance()
    {
        startLaunchingInstance();
        receiver.open();
    }

    void stopInstance()
    {
        // FailuresSayWhyInOneLine also calls this after each case, so a case that is not running
        // finds no instance left by the case before it.
        QDBusConnection::sessionBus().unregisterService(applicationId);
        QDBusConnection::sessionBus().unregisterObject(TriggerReceiver::objectPath);
    }

    TriggerReceiver receiver;
    QStringList received;
};

TEST_F(TriggerCommandTest, RunsTheWorkflowInTheRunningInstance)
{
    startInstance();
    for (const QString action : {"read", "replace", "proofread"}) {
        SCOPED_TRACE(action.toStdString());
        // Cleared for each action, so each trigger is checked on its own.
        received.clear();
        const Outcome outcome = trigger({QStringLiteral("--trigger"), action});
        EXPECT_EQ(outcome.status, 0) << outcome.error.toStdString();
        EXPECT_TRUE(outcome.output.isEmpty());
        EXPECT_TRUE(outcome.error.isEmpty());
        // A trigger close behind the one before runs once the spacing ends.
        EXPECT_TRUE(waitUntil([&] { return !received.isEmpty(); }, 1000));
        EXPECT_EQ(received, QStringList{action});
    }
}

TEST_F(TriggerCommandTest, TriggersDuringTheLaunchRunOnceItHasRun)
{
    startLaunchingInstance();
    for (const QString action : {"proofread", "read"}) {
        const Outcome outcome = trigger({QStringLiteral("--trigger"), action});
        EXPECT_EQ(outcome.status, 0) << outcome.error.toStdString();
    }
    // Both calls returned status 0, yet nothing is emitted before open().
    EXPECT_TRUE(received.isEmpty());

    receiver.open();
    // On open() the held triggers arrive at once, without a wait and in the order they were sent.
    EXPECT_EQ(received, (QStringList{"proofread", "read"}));
    const Outcome outcome = trigger({QStringLiteral("--trigger"), QStringLiteral("replace")});
    EXPECT_EQ(outcome.status, 0) << outcome.error.toStdString();
    // No wait here: the command must already be in `received` when trigger() returns.
    EXPECT_EQ(received, (QStringList{"proofread", "read", "replace"}));
}

// Calls Trigger from another process of the user (call_trigger.py) while
// this process keeps answering; gives the line it printed: "ok" or the name
// of the error.
QString callTrigger(const QStringList &arguments)
{
    QProcess caller;
    caller.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral(CALL_TRIGGER_SCRIPT)} + arguments);
    // The long limit covers the flood case, which sends 5000 calls in one run.
    const bool ended = waitUntil([&] { return caller.state() == QProcess::NotRunning; }, 120000);
    EXPECT_TRUE(ended) << "call_trigger.py did not end";
    // A nonzero exit means the script itself failed, and its stderr goes into the message.
    EXPECT_EQ(caller.exitCode(), 0) << caller.readAllStandardError().toStdString();
    return QString::fromUtf8(caller.readAllStandardOutput()).trimmed();
}

TEST_F(TriggerCommandTest, AnythingButTheThreeWordsIsAnsweredWithAnError)
{
    startInstance();
    // Every malformed call must come back as this D-Bus error name.
    const QString invalid = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
    const struct {
        const char *name;
        QStringList call;
    } cases[] = {
        {"unknown word", {"word", "bogus"}},
        {"empty", {"word", ""}},
        {"a word in capitals", {"word", "READ"}},
        {"a word with more after it", {"word", "read "}},
        {"70 MB", {"sized", "70"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(callTrigger(c.call), invalid);
    }
    EXPECT_TRUE(received.isEmpty());
    // After the rejected calls, a valid call is still accepted and delivered.
    EXPECT_EQ(callTrigger({"word", "read"}), QStringLiteral("ok")) << "the bus still serves calls";
    EXPECT_TRUE(waitUntil([&] { return received == QStringList{"read"}; }, 1000)) << received.join(u',').toStdString();
}

TEST_F(TriggerCommandTest, AFloodOfCallsStartsFewWorkflowsAndTheLatestLast)
{
    startInstance();
    // The timer starts before the flood, so the bound below covers the flood and the wait. For
    // example, with 1000 ms elapsed and a spacingMs of 250, at most 6 runs are allowed.
    QElapsedTimer flooding;
    flooding.start();
    EXPECT_EQ(callTrigger({"flood", "5000", "proofread"}), QStringLiteral("ok"));
    EXPECT_TRUE(waitUntil([&] { return !received.isEmpty() && received.last() == QStringLiteral("proofread"); }, 1000))
        << "the latest trigger runs";
    // One run per spacing at most, and the first one at once.
    EXPECT_LE(received.size(), flooding.elapsed() / TriggerReceiver::spacingMs + 2) << received.size();
}

TEST_F(TriggerCommandTest, FailuresSayWhyInOneLine)
{
    struct Case {
        const char *name;
        bool running;
        QStringList arguments;
        int status;
        QByteArray error;
    };
    // Status 1 means no instance and 2 means a bad argument. Each message is a single line ending
    // in a newline.
    const Case cases[] = {
        {"no instance", false, {"--trigger", "read"}, 1, "velmora: Velmora is not running\n"},
        {"unknown workflow", true, {"--trigger", "open"}, 2, "velmora: --trigger takes read, replace or proofread\n"},
        {"no workflow", true, {"--trigger"}, 2, "velmora: --trigger takes read, replace or proofread\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // stopInstance at the end of the loop undoes this, whether or not the case started an
        // instance.
        if (c.running)
            startInstance();
        received.clear();
        const Outcome outcome = trigger(c.arguments);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_TRUE(outcome.output.isEmpty());
        EXPECT_TRUE(received.isEmpty());
        stopInstance();
    }
}

} // namespace
