#include "tests/app/VelmoraProgram.h"

#include "tools/test-desktop/AccessibleTree.h"
#include "tools/test-desktop/TestDesktop.h"
#include "tools/test-desktop/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <iostream>

namespace {

const QString fixtureDir = QStringLiteral(VELMORA_KNOWN_ANSWER_FIXTURE);

} // namespace

VelmoraProgram::~VelmoraProgram()
{
    if (velmora.state() != QProcess::NotRunning) {
        velmora.kill();
        velmora.waitForFinished(5000);
    }
}

void VelmoraProgram::installModel()
{
    const QString testData = qEnvironmentVariable("VELMORA_TEST_DATA");
    if (testData.isEmpty())
        GTEST_SKIP() << "VELMORA_TEST_DATA is not set (scripts/test sets it): the real tokenizer is missing";
    ASSERT_TRUE(home.isValid());
    const QString models = dataHome() + QStringLiteral("/Velmora/Models/known-answer-qwen3");
    ASSERT_TRUE(QDir().mkpath(models));
    QProcess tar;
    tar.start(QStringLiteral("tar"), {QStringLiteral("-xJf"), fixtureDir + QStringLiteral("/model.tar.xz"),
                                      QStringLiteral("-C"), models});
    ASSERT_TRUE(tar.waitForFinished(60000));
    ASSERT_TRUE(QFile::copy(testData + QStringLiteral("/tokenizer-qwen3/package/models/tokenizer.json"),
                            models + QStringLiteral("/tokenizer.json")));
    // A returning user: the home window stays closed at launch.
    QSettings settings(home.filePath(QStringLiteral("config/Velmora/Velmora.conf")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("hasLaunched"), true);
    settings.sync();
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
    QObject::disconnect(&velmora, &QProcess::readyReadStandardError, nullptr, nullptr);
    velmora.setProcessEnvironment(variables);
    velmora.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    QObject::connect(&velmora, &QProcess::readyReadStandardError, [this] {
        const QByteArray bytes = velmora.readAllStandardError();
        velmoraLog += bytes;
        std::cerr << bytes.toStdString() << std::flush;
    });
    velmora.start(QStringLiteral(VELMORA_EXECUTABLE), {});
    ASSERT_TRUE(velmora.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([&] { return velmoraLog.contains("application_started"); }, 60000))
        << "Velmora did not finish launching";
}

QProcessEnvironment VelmoraProgram::environment() const
{
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert(QStringLiteral("HOME"), home.path());
    variables.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
    variables.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    variables.insert(QStringLiteral("TMPDIR"), home.path());
    variables.insert(QStringLiteral("VELMORA_MODEL_MANIFEST"), fixtureDir + QStringLiteral("/manifest.json"));
    return variables;
}

bool VelmoraProgram::popupShows(const QString &text, int timeoutMs) const
{
    return waitUntil([&] { return AccessibleTree::shows(velmora.processId(), text); }, timeoutMs);
}

bool VelmoraProgram::press(const QString &name) const
{
    return waitUntil([&] { return AccessibleTree::press(velmora.processId(), name); }, 10000);
}

QJsonArray VelmoraProgram::savedEntries() const
{
    QFile file(dataHome() + QStringLiteral("/Velmora/Dictionary/words.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("entries")).toArray();
}

std::string VelmoraProgram::screen() const
{
    QStringList lines;
    for (const AccessibleTree::Node &node : AccessibleTree::showing(velmora.processId()))
        lines.append(QStringLiteral("%1 \"%2\" %3").arg(node.role, node.name, node.text));
    return lines.join(u'\n').toStdString();
}
