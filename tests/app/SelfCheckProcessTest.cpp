/*
 * Runs the velmora executable on a tiny one-word model and checks what each self-check prints.
 * installModel copies the model's files into a temporary data home and writes a manifest of each
 * file's size and SHA-256. It must be called before run, which starts the process with that
 * manifest and a hub address. arrayOf and isTime check the shape of the JSON on standard output.
 */
#include "model/ModelManifest.h"
#include "tests/app/VelmoraRun.h"
#include "tests/engine/OneWordModel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Expected error descriptions, compared with standard error byte for byte.
const QString describedExamplesFailure = QString::fromUtf8("Не удалось подобрать примеры. Попробуй ещё раз.");
const QString describedProofreadingFailure =
    QString::fromUtf8("Не удалось безопасно подготовить исправление. Попробуй проверить фрагмент покороче.");

// The engine checks on the tiny model that answers every prompt with
// "Hello": its translations and explanations succeed, while its example
// lists never parse and its corrections drop numbers. The model is served
// from a prepared folder through a manifest of its own files, so the
// engine's real preparation verifies every file before it loads.
class SelfCheckProcess : public testing::Test {
protected:
    void SetUp() override
    {
        // oneWordModelDirectory may throw; the error is reported as a failure, and a fatal failure
        // in SetUp keeps the test body from running.
        try {
            modelSource = oneWordModelDirectory();
        } catch (const std::exception &error) {
            FAIL() << error.what();
        }
    }

    QString modelSource;
    QTemporaryDir home;

    QString dataHome() const { return dataHomeOf(home); }
    QString manifestPath() const { return home.filePath(QStringLiteral("manifest.json")); }

    // A manifest of the one-word model's files; the folder starts filled
    // unless `missingFile` names one to leave out.
    void installModel(const QString &missingFile = {})
    {
        // Every file of the source folder, in name order, gets an entry with its size and hex
        // SHA-256, even the one left out, so the engine must fetch that file.
        ModelManifest manifest;
        manifest.repository = QStringLiteral("velmora-test/one-word");
        manifest.revision = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
        const QString folder = dataHome() + QStringLiteral("/Velmora/Models/one-word");
        // An ASSERT here returns only from installModel; the calling test carries on and fails on
        // its own checks.
        ASSERT_TRUE(QDir().mkpath(folder));
        const QDir source(modelSource);
        for (const QString &name : source.entryList(QDir::Files, QDir::Name)) {
            QFile file(source.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            manifest.files.append({name, bytes.size(),
                                   QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()),
                                   std::nullopt});
            if (name != missingFile) {
                ASSERT_TRUE(QFile::copy(source.filePath(name), folder + QLatin1Char('/') + name));
            }
        }
        QFile out(manifestPath());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(manifest.toJson());
    }

    // Tests that install every file use the default hub; the download test passes its own address.
    ProcessResult run(const QStringList &arguments, const QString &hub = QStringLiteral("http://127.0.0.1:9/")) const
    {
        return runVelmora(home, arguments,
                          {{QStringLiteral("VELMORA_MODEL_MANIFEST"), manifestPath()},
                           {QStringLiteral("VELMORA_HUB_URL"), hub}});
    }

    // Fails the test when the output is not valid JSON or ends in anything but ']', then returns
    // the array, which is empty if the document held no array.
    static QJsonArray arrayOf(const ProcessResult &result)
    {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(result.output, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << result.output.toStdString();
        EXPECT_TRUE(result.output.endsWith(']')) << "no trailing newline";
        return document.array();
    }

    static bool isTime(const QJsonValue &value)
    {
        // "0.123 seconds" matches; "1.5 seconds" and "0.123s" do not, since exactly three decimals
        // and the word are required.
        static const QRegularExpression form(QStringLiteral("^\\d+\\.\\d{3} seconds$"));
        return form.match(value.toString()).hasMatch();
    }
};

TEST_F(SelfCheckProcess, ContextCheckTranslatesTheSixSamplesWithoutExplanations)
{
    installModel();
    // The context variant wins over the learning check when both are given.
    const ProcessResult result =
        run({QStringLiteral("--learning-smoke-test"), QStringLiteral("--context-smoke-test"),
             QStringLiteral("--engine-smoke-test")});
    EXPECT_EQ(result.status, 0) << result.error.toStdString();
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    const QJsonArray records = arrayOf(result);
    ASSERT_EQ(records.size(), 6);
    const char *texts[] = {"frantically", "bank", "bank", "bank", "Sounds good", "Passive infinitive"};
    for (int i = 0; i < 6; ++i) {
        const QJsonObject record = records[i].toObject();
        // QJsonObject returns its keys sorted, so this checks the exact set of five keys.
        EXPECT_EQ(record.keys(), (QStringList{"context", "meaning", "text", "time", "translation"}));
        EXPECT_EQ(record.value(QStringLiteral("text")).toString(), QString::fromUtf8(texts[i]));
        EXPECT_EQ(record.value(QStringLiteral("translation")).toString(), QStringLiteral("Hello"));
        // The context variant asks for no explanations, so meaning is empty in every record.
        EXPECT_EQ(record.value(QStringLiteral("meaning")).toString(), QString());
        EXPECT_TRUE(isTime(record.value(QStringLiteral("time"))));
    }
    // Sample 1 carries a context sentence, while sample 3 has none.
    EXPECT_EQ(records[1].toObject().value(QStringLiteral("context")).toString(),
              QStringLiteral("They sat on the bank of the river."));
    EXPECT_EQ(records[3].toObject().value(QStringLiteral("context")).toString(), QString());
}

TEST_F(SelfCheckProcess, LearningCheckFailsAtTheProofreadingSampleWithNumbers)
{
    installModel();
    const ProcessResult result = run({QStringLiteral("--learning-smoke-test")});
    // The learning check stops at the proofreading sample: status 1, nothing on standard output,
    // and only the message on standard error, with no line feed.
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.output.isEmpty()) << result.output.toStdString();
    EXPECT_EQ(QString::fromUtf8(result.error), describedProofreadingFailure) << "no line feed";
}

TEST_F(SelfCheckProcess, ExamplesCheckRecordsEachFailureAndGoesOn)
{
    installModel();
    const ProcessResult result = run({QStringLiteral("--examples-smoke-test")});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    const QJsonArray records = arrayOf(result);
    // All seven samples fail, since the model's answer never parses as an example list, yet each
    // one still gets a record.
    ASSERT_EQ(records.size(), 7);
    EXPECT_EQ(records[0].toObject().value(QStringLiteral("source")).toString(), QStringLiteral("Passive infinitive:"));
    EXPECT_EQ(records[5].toObject().value(QStringLiteral("source")).toString(),
              QString::fromUtf8("let’s call it a day"));
    for (const QJsonValue &value : records) {
        const QJsonObject record = value.toObject();
        EXPECT_EQ(record.keys(), (QStringList{"error", "source"}));
        EXPECT_EQ(record.value(QStringLiteral("error")).toString(), describedExamplesFailure);
    }
}

TEST_F(SelfCheckProcess, EngineCheckReportsTheExamplesFailureWithALineFeed)
{
    installModel();
    const ProcessResult result = run({QStringLiteral("--engine-smoke-test")});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.output.isEmpty()) << result.output.toStdString();
    // Unlike the learning check, the engine check ends its message with a line feed.
    EXPECT_EQ(QString::fromUtf8(result.error), describedExamplesFailure + QLatin1Char('\n'));
    EXPECT_TRUE(QFile::exists(dataHome() + QStringLiteral("/Velmora/Models/one-word/verified-revision")))
        << "the preparation verified the files";
}

TEST_F(SelfCheckProcess, EngineCheckWithAFailingDownloadPrintsOnlyItsMessage)
{
    // config.json is listed in the manifest but not copied, so preparation has to download it.
    installModel(QStringLiteral("config.json"));
    // A local port that accepts nothing: the missing file cannot be fetched.
    QTcpServer closed;
    // Takes a free local port and then closes it, so connections to that address are refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString hub = QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort());
    closed.close();
    const ProcessResult result = run({QStringLiteral("--engine-smoke-test")}, hub);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.output.isEmpty()) << result.output.toStdString();
    EXPECT_TRUE(result.error.endsWith('\n'));
    // Exactly one line and more than the line feed alone: some message, while standard output
    // stays empty.
    EXPECT_EQ(result.error.count('\n'), 1) << result.error.toStdString();
    EXPECT_GT(result.error.size(), 1);
}

} // namespace
