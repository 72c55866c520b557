/*
 * Runs the velmora executable as a child process with its download self-check flags and checks its
 * exit status, standard output, standard error and the files it leaves. SetUp reads the real
 * tokenizer from VELMORA_TEST_DATA and has a local HubTestServer serve it at the built-in
 * manifest's repository and revision; it skips the test when the file is absent. run() points the
 * child at that server through VELMORA_HUB_URL and at a fresh temporary folder, and spins a local
 * event loop so the server can answer while the child runs. The last test uses unshare to run the
 * check with only a loopback device.
 */
#include "tests/app/VelmoraRun.h"
#include "tests/model/DownloadMessages.h"
#include "tests/model/HubTestServer.h"

#include "model/ModelManifest.h"
#include "model/VerificationMarker.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

QByteArray realTokenizer()
{
    // A missing file gives an empty array, which SetUp treats as a reason to skip.
    QFile file(qEnvironmentVariable("VELMORA_TEST_DATA") + QStringLiteral("/tokenizer-qwen3/package/models/tokenizer.json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs `velmora <flag>` against a hub on 127.0.0.1 that serves the real
// tokenizer at the built-in manifest's address, with its temporary folder
// in a fresh place.
class DownloadSelfCheck : public testing::Test {
protected:
    void SetUp() override
    {
        tokenizer = realTokenizer();
        if (tokenizer.isEmpty())
            GTEST_SKIP() << "VELMORA_TEST_DATA does not hold the tokenizer (scripts/test fetches it)";
        const ModelManifest &manifest = ModelManifest::builtIn();
        server.addFile(manifest.repository, manifest.revision, QStringLiteral("tokenizer.json"), tokenizer);
    }

    // An empty manifestFile leaves VELMORA_MODEL_MANIFEST unset, so the child uses the built-in
    // manifest.
    ProcessResult run(const QStringList &arguments, const QString &manifestFile = {})
    {
        QMap<QString, QString> variables{{QStringLiteral("TMPDIR"), home.filePath(QStringLiteral("tmp"))},
                                         {QStringLiteral("VELMORA_HUB_URL"), server.baseAddress()}};
        if (!manifestFile.isEmpty())
            variables.insert(QStringLiteral("VELMORA_MODEL_MANIFEST"), manifestFile);
        // The folder must exist before start, because the child makes its download folder inside
        // TMPDIR.
        QDir().mkpath(home.filePath(QStringLiteral("tmp")));
        QProcess process;
        process.setProcessEnvironment(velmoraEnvironment(home, variables));
        // The server answers from this process's event loop while the check runs.
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        // If the 120 s cap ends the loop first, the child is still running: the check below fails
        // and the child is killed.
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        process.start(QStringLiteral(VELMORA_EXECUTABLE), arguments);
        loop.exec();
        EXPECT_EQ(process.state(), QProcess::NotRunning) << "velmora did not end";
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
        return resultOf(process);
    }

    // The one test folder the check made.
    QString testFolder() const
    {
        // The check names its folder Velmora-download-*; exactly one is expected under the test's
        // tmp.
        const QStringList folders = QDir(home.filePath(QStringLiteral("tmp"))).entryList({QStringLiteral("Velmora-download-*")}, QDir::Dirs);
        EXPECT_EQ(folders.size(), 1);
        return folders.isEmpty() ? QString() : home.filePath(QStringLiteral("tmp/") + folders.first());
    }

    QTemporaryDir home;
    HubTestServer server;
    QByteArray tokenizer;
};

TEST_F(DownloadSelfCheck, PlainRunDownloadsVerifiesAndAcceptsTheCachedFolder)
{
    // Throttling slows the transfer so the child sees progress before the end, and the count after
    // the prefix must be positive.
    server.setThrottle(512 * 1024, 2);
    const ProcessResult result = run({QStringLiteral("--download-smoke-test")});
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_EQ(result.status, 0);
    const QByteArray prefix = "download_and_cached_relaunch_ok interrupted=false partial_updates=";
    ASSERT_TRUE(result.output.startsWith(prefix)) << result.output.toStdString();
    ASSERT_TRUE(result.output.endsWith('\n'));
    // chopped(1) drops the line feed, so "…partial_updates=7\n" leaves "7".
    const QByteArray count = result.output.mid(prefix.size()).chopped(1);
    EXPECT_GT(count.toInt(), 0) << count.toStdString();
    // The first download and the cached relaunch together make a single file request.
    EXPECT_EQ(server.fileRequestCount(), 1) << "the cached relaunch makes no request";

    const QString folder = testFolder();
    // The folder name is the prefix followed by an uppercase UUID.
    EXPECT_TRUE(QFileInfo(folder).fileName().contains(QRegularExpression(
        QStringLiteral("^Velmora-download-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))));
    // QDir sorts by name by default, so tokenizer.json comes before verified-revision.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{"tokenizer.json", "verified-revision"}));
    const std::optional<VerificationMarker> marker = VerificationMarker::read(folder + QStringLiteral("/verified-revision"));
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->revision, ModelManifest::builtIn().revision);
}

TEST_F(DownloadSelfCheck, InterruptedRunResumesTheSavedTransfer)
{
    server.setThrottle(256 * 1024, 5);
    const ProcessResult result = run({QStringLiteral("--download-interruption-smoke-test")});
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.output.startsWith("download_and_cached_relaunch_ok interrupted=true partial_updates="))
        << result.output.toStdString();
    const auto &requests = server.requests();
    // A resumed transfer sends a "bytes=" Range header together with If-Range.
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const HubTestServer::Request &request) {
        return request.headers.value("range").startsWith("bytes=") && request.headers.contains("if-range");
    })) << "the second transfer continues the first";
    EXPECT_EQ(QDir(testFolder()).entryList(QDir::Files), (QStringList{"tokenizer.json", "verified-revision"}));
}

TEST_F(DownloadSelfCheck, FailuresPrintTheMessageWithoutLineFeed)
{
    struct Case {
        const char *flag;
        HubTestServer::Behaviour behaviour;
        QString message;
    };
    // A 404 leads to the server message, and wrong bytes lead to the integrity message.
    HubTestServer::Behaviour missing;
    missing.status = 404;
    HubTestServer::Behaviour corrupt;
    corrupt.wrongBytes = true;
    const QList<Case> cases = {
        {"--download-smoke-test", missing, DownloadMessages::server},
        {"--download-interruption-smoke-test", missing, DownloadMessages::server},
        {"--download-smoke-test", corrupt, DownloadMessages::integrity},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.flag);
        server.setDefaultBehaviour(testCase.behaviour);
        const ProcessResult result = run({QString::fromLatin1(testCase.flag)});
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(result.output.isEmpty()) << result.output.toStdString();
        // The comparison is exact, so the message must end without a line feed; converting to
        // std::string makes a mismatch print readably.
        EXPECT_EQ(QString::fromUtf8(result.error).toStdString(), testCase.message.toStdString());
    }
}

TEST_F(DownloadSelfCheck, DownloadFlagsAreTestedBeforeTheQualityCheck)
{
    server.setThrottle(256 * 1024, 5);
    // When all three flags are given, the interruption check is the one that runs, as
    // interrupted=true shows.
    const ProcessResult result = run({QStringLiteral("--quality-test"), QStringLiteral("--download-interruption-smoke-test"),
                                      QStringLiteral("--download-smoke-test")});
    EXPECT_EQ(result.status, 0) << result.error.toStdString();
    EXPECT_TRUE(result.output.startsWith("download_and_cached_relaunch_ok interrupted=true ")) << result.output.toStdString();
}

// A file small enough to arrive in one piece gives no intermediate report.
TEST_F(DownloadSelfCheck, TooFastTransfersFailWithTheirOwnTexts)
{
    // A two-byte body comes in one piece, so neither check can see partial progress.
    const QByteArray tiny = "{}";
    const QString manifestFile = home.filePath(QStringLiteral("tiny.json"));
    QFile file(manifestFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"repository": "someone/tiny", "revision": "0123456789abcdef0123456789abcdef01234567",
                   "files": [{"name": "tokenizer.json", "size": 2,
                              "sha256": "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a"}]})");
    file.close();
    server.addFile(QStringLiteral("someone/tiny"), QStringLiteral("0123456789abcdef0123456789abcdef01234567"),
                   QStringLiteral("tokenizer.json"), tiny);
    const QList<std::pair<const char *, const char *>> cases = {
        {"--download-smoke-test", "Download completed without intermediate progress"},
        {"--download-interruption-smoke-test", "Transfer completed before interruption"},
    };
    for (const auto &[flag, message] : cases) {
        SCOPED_TRACE(flag);
        const ProcessResult result = run({QString::fromLatin1(flag)}, manifestFile);
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(result.output.isEmpty());
        // The bytes on standard error are compared exactly, with no trailing line feed.
        EXPECT_EQ(result.error, QByteArray(message));
    }
}

// Run inside a network namespace that has only a loopback device.
TEST_F(DownloadSelfCheck, WithoutNetworkTheOfflineMessageEndsTheCheck)
{
    QProcess probe;
    // The probe checks that an unprivileged user and network namespace can be made here.
    probe.start(QStringLiteral("unshare"), {QStringLiteral("-rn"), QStringLiteral("true")});
    if (!probe.waitForFinished() || probe.exitCode() != 0)
        GTEST_SKIP() << "unshare -rn is not available here";
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), home.path());
    // A .invalid host cannot resolve, and inside the namespace there is no route anyway.
    environment.insert(QStringLiteral("VELMORA_HUB_URL"), QStringLiteral("https://hub.velmora-test.invalid/"));
    // The child must use the built-in manifest even when the parent's environment sets one.
    environment.remove(QStringLiteral("VELMORA_MODEL_MANIFEST"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("unshare"), {QStringLiteral("-rn"), QStringLiteral(VELMORA_EXECUTABLE),
                                              QStringLiteral("--download-smoke-test")});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardError()), DownloadMessages::offline);
}

} // namespace
