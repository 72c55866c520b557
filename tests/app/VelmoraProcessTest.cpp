/*
 * Runs the velmora program as a child process and checks only its exit status, standard output and
 * standard error. Each test works in a fresh temporary home and goes through run, which hands the
 * arguments to runVelmora and, when a manifest path is given, sets VELMORA_MODEL_MANIFEST. The
 * tests cover command-line parsing, help and version, agreement between the help text and the
 * manual page, and the quality check with an empty, absent, unreadable or prepared model folder.
 */
#include "tests/app/VelmoraRun.h"
#include "tests/engine/OneWordModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the velmora program with its data and config folders in a fresh
// temporary home.
class VelmoraProcess : public testing::Test {
protected:
    // Each test gets its own home, so a model folder that one test creates or links never reaches
    // another.
    QTemporaryDir home;

    QString dataHome() const { return dataHomeOf(home); }
    // The quality-check tests create, link or leave out this exact folder, and the expected error
    // messages name it.
    QString modelFolder() const { return dataHome() + QStringLiteral("/Velmora/Models/Qwen3-4B-Instruct-2507-4bit"); }

    ProcessResult run(const QStringList &arguments, const QString &manifest = {}) const
    {
        // An empty manifest leaves VELMORA_MODEL_MANIFEST out of the environment entirely, rather
        // than setting it to an empty value.
        if (manifest.isEmpty())
            return runVelmora(home, arguments);
        return runVelmora(home, arguments, {{QStringLiteral("VELMORA_MODEL_MANIFEST"), manifest}});
    }
};

TEST_F(VelmoraProcess, WithoutAnExactSelfCheckFlagTheNormalLaunchRuns)
{
    // None of these argument lists is exactly a self-check flag: none at all, a bare word, and
    // unrelated dash options. Each one must therefore reach the normal launch, which ends with
    // status 2 and a single line about the missing desktop session.
    const QStringList cases[] = {
        {},
        {QStringLiteral("quality-test")},
        {QStringLiteral("--preview"), QStringLiteral("--expanded")},
        {QStringLiteral("-session"), QStringLiteral("10d2f3"), QStringLiteral("--style=Fusion")},
    };
    for (const QStringList &arguments : cases) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const ProcessResult result = run(arguments);
        EXPECT_EQ(result.status, 2) << "the desktop application needs a display, and says so";
        EXPECT_TRUE(result.output.isEmpty());
        EXPECT_TRUE(result.error.startsWith("velmora: no desktop session")) << result.error.toStdString();
        // A single line feed plus the endsWith check below means exactly one line, and that line
        // is terminated.
        EXPECT_EQ(result.error.count('\n'), 1) << result.error.toStdString();
        EXPECT_TRUE(result.error.endsWith('\n'));
    }
}

TEST_F(VelmoraProcess, AnOptionThatIsNotExactlyOneOfVelmorasEndsWithOneLine)
{
    // These are near misses of a real option: an attached value, a change of case, a truncation, a
    // trailing space, and an extra unknown option. The error names the last argument; for
    // "--preview -x" that is "-x".
    const QStringList cases[] = {
        {QStringLiteral("--quality-test=1")},
        {QStringLiteral("--QUALITY-TEST")},
        {QStringLiteral("--Quality-Test")},
        {QStringLiteral("--quality-tes")},
        {QStringLiteral("--quality-test ")},
        {QStringLiteral("--preview"), QStringLiteral("-x")},
        {QStringLiteral("--quality-test"), QStringLiteral("--verbose")},
    };
    for (const QStringList &arguments : cases) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const ProcessResult result = run(arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_TRUE(result.output.isEmpty());
        EXPECT_TRUE(result.error.startsWith("velmora: unknown option " + arguments.last().toUtf8()))
            << result.error.toStdString();
        EXPECT_EQ(result.error.count('\n'), 1) << result.error.toStdString();
    }
}

TEST_F(VelmoraProcess, HelpAndVersionPrintAndEndWithoutADisplay)
{
    // Help wins even after --quality-test: it goes to standard output with status 0 and prints
    // nothing on standard error.
    for (const QStringList &arguments :
         {QStringList{QStringLiteral("--help")}, QStringList{QStringLiteral("-h")},
          QStringList{QStringLiteral("--quality-test"), QStringLiteral("--help")}}) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const ProcessResult result = run(arguments);
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
        EXPECT_TRUE(result.output.startsWith("Usage: velmora")) << result.output.toStdString();
    }
    const ProcessResult version = run({QStringLiteral("--version")});
    EXPECT_EQ(version.status, 0);
    // The whole output must match exactly, including the build's version and the final line feed.
    EXPECT_EQ(version.output, "velmora " VELMORA_VERSION "\n");
}

TEST_F(VelmoraProcess, HelpNamesEveryOptionAndVariableOfTheManualPage)
{
    QFile manual(QStringLiteral(VELMORA_MANUAL));
    ASSERT_TRUE(manual.open(QIODevice::ReadOnly));
    // In the page's source a dash is written "\-".
    const QString page = QString::fromUtf8(manual.readAll()).replace(QLatin1String("\\-"), QLatin1String("-"));
    const QString help = QString::fromUtf8(run({QStringLiteral("--help")}).output);
    QStringList named;
    // The lookbehind rejects a dash inside a word. In "re-run", the "-run" part is preceded by "e"
    // and does not match.
    for (const QRegularExpressionMatch &match :
         QRegularExpression(QStringLiteral("(?<![\\w-])(--?[a-z][a-z-]*|VELMORA_[A-Z_]+|XDG_[A-Z_]+)")).globalMatch(page))
        named.append(match.captured(1));
    named.removeDuplicates();
    // Requiring more than 12 names keeps the test from passing when the regular expression or the
    // page finds almost nothing.
    ASSERT_GT(named.size(), 12) << named.join(QLatin1Char(' ')).toStdString();
    for (const QString &name : named)
        EXPECT_TRUE(help.contains(name)) << name.toStdString();
}

TEST_F(VelmoraProcess, QualityCheckWithAnEmptyModelFolderFailsAtLoading)
{
    // The folder exists but is empty, so every combination that includes --quality-test gets past
    // the missing-folder check and fails while loading.
    ASSERT_TRUE(QDir().mkpath(modelFolder()));
    const QStringList cases[] = {
        {QStringLiteral("--quality-test")},
        {QStringLiteral("--engine-smoke-test"), QStringLiteral("--quality-test")},
        {QStringLiteral("--quality-test"), QStringLiteral("--examples-smoke-test"), QStringLiteral("--preview")},
    };
    for (const QStringList &arguments : cases) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const ProcessResult result = run(arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(result.output.isEmpty()) << result.output.toStdString();
        EXPECT_FALSE(result.error.isEmpty());
        // Unlike the usage errors, the engine error is printed without a trailing line feed.
        EXPECT_FALSE(result.error.endsWith('\n')) << "no line feed after the error";
        EXPECT_FALSE(result.error.contains("velmora[")) << "no log lines on standard error";
        EXPECT_TRUE(result.error.contains(modelFolder().toUtf8())) << "names the file it misses";
        EXPECT_TRUE(QDir(modelFolder()).isEmpty()) << "the quality check never downloads";
    }
}

TEST_F(VelmoraProcess, QualityCheckWithoutAModelFolderSaysTheModelIsNotPrepared)
{
    const ProcessResult result = run({QStringLiteral("--quality-test")});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.output.isEmpty()) << result.output.toStdString();
    const QString error = QString::fromUtf8(result.error);
    // The folder is absent here, so the message must match exactly, with the folder path filled
    // in.
    EXPECT_EQ(error, QStringLiteral("engine(\"No model folder at %1: the model is not prepared yet; "
                                    "run Velmora once to download it\")")
                         .arg(modelFolder()));
    EXPECT_FALSE(QFileInfo::exists(modelFolder())) << "the quality check never downloads";
}

TEST_F(VelmoraProcess, QualityCheckWithAnUnreadableManifestPrintsTheEngineError)
{
    // The manifest path points to a file that is never created in the home.
    const ProcessResult result = run({QStringLiteral("--quality-test")}, home.filePath(QStringLiteral("missing.json")));
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.output.isEmpty());
    EXPECT_TRUE(result.error.startsWith("engine(\"VELMORA_MODEL_MANIFEST")) << result.error.toStdString();
    EXPECT_TRUE(result.error.endsWith("\")")) << result.error.toStdString();
}

TEST_F(VelmoraProcess, QualityCheckPrintsFourteenTimedRecords)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(modelFolder()).path()));
    // The model folder is a symbolic link to the one-word model, which is why every record below
    // expects "Hello" as the translation.
    ASSERT_TRUE(QFile::link(oneWordModelDirectory(), modelFolder()));
    const ProcessResult result = run({QStringLiteral("--quality-test")});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_TRUE(result.output.endsWith(']')) << "no trailing newline";

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(result.output, &parseError);
    ASSERT_EQ(parseError.error, QJsonParseError::NoError) << result.output.toStdString();
    const QJsonArray records = document.array();
    ASSERT_EQ(records.size(), 14);
    EXPECT_EQ(records.first().toObject().value(QStringLiteral("source")).toString(),
              QString::fromUtf8("let’s call it a day"));
    EXPECT_EQ(records.last().toObject().value(QStringLiteral("source")).toString(),
              QString::fromUtf8("Спасибо за помощь. Я отвечу завтра."));
    const QRegularExpression timeForm(QStringLiteral("^\\d+\\.\\d{3} seconds$"));
    for (const QJsonValue &value : records) {
        const QJsonObject record = value.toObject();
        // QJsonObject::keys returns the keys sorted, so this checks which keys are present, not
        // the order in which they were printed.
        EXPECT_EQ(record.keys(), (QStringList{"source", "time", "translation"}));
        EXPECT_EQ(record.value(QStringLiteral("translation")).toString(), QStringLiteral("Hello"));
        EXPECT_TRUE(timeForm.match(record.value(QStringLiteral("time")).toString()).hasMatch());
    }
    // The order is checked on the raw text instead. The first "source" must come before the first
    // "time", and that before the first "translation".
    const qsizetype source = result.output.indexOf("\"source\"");
    EXPECT_TRUE(source < result.output.indexOf("\"time\"") &&
                result.output.indexOf("\"time\"") < result.output.indexOf("\"translation\""))
        << "keys sorted";
    // A line feed followed by indentation appears only when the output is pretty-printed.
    EXPECT_TRUE(result.output.contains("\n    ")) << "pretty-printed";
}

} // namespace
