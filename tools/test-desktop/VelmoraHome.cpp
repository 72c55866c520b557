/*
 * Builds and reads a test home directory. install unpacks the known-answer model fixture under the
 * data home, copies the real tokenizer from VELMORA_TEST_DATA into it and marks the application as
 * already launched. environment points HOME, the XDG data and config homes, TMPDIR and the model
 * manifest at that home, and savedEntries reads back the dictionary. All three work out the data
 * directory through dataHome, so they agree on one layout.
 */
#include "tools/test-desktop/VelmoraHome.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>

namespace VelmoraHome {

namespace {

const QString fixtureDir = QStringLiteral(VELMORA_KNOWN_ANSWER_FIXTURE);

} // namespace

std::optional<QString> missingTestData()
{
    // Only checks that the variable is set and not empty, not that the files are there.
    if (qEnvironmentVariable("VELMORA_TEST_DATA").isEmpty())
        return QStringLiteral("VELMORA_TEST_DATA is not set (scripts/test sets it): the real tokenizer is missing");
    return std::nullopt;
}

// The steps run in order, and the first failure returns its message, leaving files from earlier
// steps where they are.
std::optional<QString> install(const QString &home)
{
    if (auto missing = missingTestData())
        return missing;
    const QString models = dataHome(home) + QStringLiteral("/Velmora/Models/known-answer-qwen3");
    if (!QDir().mkpath(models))
        return QStringLiteral("cannot make ") + models;
    QProcess tar;
    tar.start(QStringLiteral("tar"), {QStringLiteral("-xJf"), fixtureDir + QStringLiteral("/model.tar.xz"),
                                      QStringLiteral("-C"), models});
    // The unpacking fails when tar takes longer than 60 s, crashes or exits non-zero.
    if (!tar.waitForFinished(60000) || tar.exitStatus() != QProcess::NormalExit || tar.exitCode() != 0)
        return QStringLiteral("cannot unpack the known-answer model");
    const QString tokenizer =
        qEnvironmentVariable("VELMORA_TEST_DATA") + QStringLiteral("/tokenizer-qwen3/package/models/tokenizer.json");
    // QFile::copy does not overwrite, so a second install into the same home stops here.
    if (!QFile::copy(tokenizer, models + QStringLiteral("/tokenizer.json")))
        return QStringLiteral("cannot copy ") + tokenizer;
    // The settings file lies under "config", the directory that environment sets as
    // XDG_CONFIG_HOME.
    QSettings settings(home + QStringLiteral("/config/Velmora/Velmora.conf"), QSettings::IniFormat);
    settings.setValue(QStringLiteral("hasLaunched"), true);
    settings.sync();
    // sync runs first so that a failed write shows up in status.
    if (settings.status() != QSettings::NoError)
        return QStringLiteral("cannot write velmora's settings");
    return std::nullopt;
}

QString dataHome(const QString &home)
{
    return home + QStringLiteral("/data");
}

QProcessEnvironment environment(const QString &home)
{
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert(QStringLiteral("HOME"), home);
    variables.insert(QStringLiteral("XDG_DATA_HOME"), dataHome(home));
    variables.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    variables.insert(QStringLiteral("TMPDIR"), home);
    variables.insert(QStringLiteral("VELMORA_MODEL_MANIFEST"), fixtureDir + QStringLiteral("/manifest.json"));
    return variables;
}

QJsonArray savedEntries(const QString &home)
{
    QFile file(dataHome(home) + QStringLiteral("/Velmora/Dictionary/words.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A missing file gives an empty array; so does malformed JSON or a file with no "entries"
    // array.
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("entries")).toArray();
}

} // namespace VelmoraHome
