/*
 * Drives the velmora executable for the desktop tests. It installs the model into a temporary
 * home, starts the process with that home's environment, and reads what its windows show through
 * the accessibility tree, looked up by the running process's id. The install comes before launch,
 * and popupShows, press and screen only find objects once a process is running. launch judges
 * readiness by a marker in the stderr log it collects. The destructor kills a process still
 * running when the fixture ends.
 */
#include "tests/app/VelmoraProgram.h"

#include "tools/test-desktop/AccessibleTree.h"
#include "tools/test-desktop/TestDesktop.h"
#include "tools/test-desktop/WaitUntil.h"

#include <gtest/gtest.h>

#include <iostream>

VelmoraProgram::~VelmoraProgram()
{
    // Kills rather than asking the process to quit, then waits up to five seconds, so a case that
    // ends early does not leave velmora running into the next one.
    if (velmora.state() != QProcess::NotRunning) {
        velmora.kill();
        velmora.waitForFinished(5000);
    }
}

void VelmoraProgram::installModel()
{
    // The skip comes before any install, so a missing tokenizer ends the setup without writing
    // into the home.
    if (const auto missing = VelmoraHome::missingTestData())
        GTEST_SKIP() << missing->toStdString();
    ASSERT_TRUE(home.isValid());
    const std::optional<QString> failure = VelmoraHome::install(home.path());
    ASSERT_FALSE(failure) << failure->toStdString();
}

void VelmoraProgram::installModelOnWayland()
{
    if (const auto reason = missingWaylandTestDesktop())
        GTEST_SKIP() << reason->toStdString();
    installModel();
}

void VelmoraProgram::launch(const QProcessEnvironment &variables)
{
    // A test may end velmora and launch it again: only this run's log counts.
    velmoraLog.clear();
    // Drops the handler a previous launch connected; without this a relaunch would append each
    // stderr chunk to the log, and echo it, once per earlier launch.
    QObject::disconnect(&velmora, &QProcess::readyReadStandardError, nullptr, nullptr);
    velmora.setProcessEnvironment(variables);
    // Stdout goes straight to the test's output, while stderr stays readable here so the handler
    // below can both keep it in velmoraLog and echo it.
    velmora.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    QObject::connect(&velmora, &QProcess::readyReadStandardError, [this] {
        const QByteArray bytes = velmora.readAllStandardError();
        velmoraLog += bytes;
        std::cerr << bytes.toStdString() << std::flush;
    });
    velmora.start(QStringLiteral(VELMORA_EXECUTABLE), {});
    ASSERT_TRUE(velmora.waitForStarted(10000));
    // waitForStarted only says the process exists; readiness is the marker in stderr, polled for
    // up to a minute.
    ASSERT_TRUE(waitUntil([&] { return velmoraLog.contains("application_started"); }, 60000))
        << "Velmora did not finish launching";
}

QProcessEnvironment VelmoraProgram::environment() const
{
    return VelmoraHome::environment(home.path());
}

bool VelmoraProgram::popupShows(const QString &text, int timeoutMs) const
{
    // Polls the accessibility tree of this process until an object with the text shows, returning
    // false once timeoutMs has passed.
    return waitUntil([&] { return AccessibleTree::shows(velmora.processId(), text); }, timeoutMs);
}

bool VelmoraProgram::press(const QString &name) const
{
    return waitUntil([&] { return AccessibleTree::press(velmora.processId(), name); }, 10000);
}

QJsonArray VelmoraProgram::savedEntries() const
{
    return VelmoraHome::savedEntries(home.path());
}

std::string VelmoraProgram::screen() const
{
    QStringList lines;
    // One line per showing object: its role, its name in quotes, then its text.
    for (const AccessibleTree::Node &node : AccessibleTree::showing(velmora.processId()))
        lines.append(QStringLiteral("%1 \"%2\" %3").arg(node.role, node.name, node.text));
    return lines.join(u'\n').toStdString();
}
