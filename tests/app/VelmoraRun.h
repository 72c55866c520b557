#pragma once

#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

struct ProcessResult {
    int status = -1;
    QByteArray output;
    QByteArray error;
};

// The data folder of a temporary home.
inline QString dataHomeOf(const QTemporaryDir &home) { return home.filePath(QStringLiteral("data")); }

// The environment of a velmora run with its home, data, config and temporary
// folders in `home`, without a display, and with the model manifest and hub
// address only as `variables` set them.
inline QProcessEnvironment velmoraEnvironment(const QTemporaryDir &home, const QMap<QString, QString> &variables = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHomeOf(home));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("TMPDIR"), home.path());
    for (const char *name : {"VELMORA_MODEL_MANIFEST", "VELMORA_HUB_URL", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QLatin1String(name));
    for (auto variable = variables.cbegin(); variable != variables.cend(); ++variable)
        environment.insert(variable.key(), variable.value());
    return environment;
}

// How a process that ended went; a crash is status -1.
inline ProcessResult resultOf(QProcess &process)
{
    ProcessResult result;
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = process.readAllStandardOutput();
    result.error = process.readAllStandardError();
    return result;
}

// Runs the velmora program in the environment velmoraEnvironment() makes.
inline ProcessResult runVelmora(const QTemporaryDir &home, const QStringList &arguments,
                                const QMap<QString, QString> &variables = {}, int timeoutMilliseconds = 120000)
{
    QProcess process;
    process.setProcessEnvironment(velmoraEnvironment(home, variables));
    process.start(QStringLiteral(VELMORA_EXECUTABLE), arguments);
    EXPECT_TRUE(process.waitForFinished(timeoutMilliseconds)) << "velmora did not end";
    return resultOf(process);
}
