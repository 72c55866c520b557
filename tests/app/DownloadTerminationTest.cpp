/*
 * Checks that a download cut short by a signal is continued by the next run. The fixture serves 8
 * MiB of seeded pseudo-random bytes from a HubTestServer and writes a one-file manifest into a
 * temporary home. runAndEnd then starts the velmora executable and signals it once the `.incoming`
 * file holds a quarter of the bytes. The test inspects the partial file and the `.resume` record.
 * runToTheEnd then starts a second run, whose last hub request must carry a Range header from the
 * held byte count, and whose finished file must equal the content.
 */
#include "tests/app/VelmoraRun.h"
#include "tests/model/HubTestServer.h"

#include "model/ModelManifest.h"
#include "model/ResumeRecord.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

const QString repository = QStringLiteral("velmora-test/terminated");
const QString revision = QStringLiteral("0123456789abcdef0123456789abcdef01234567");

// Each byte is the top 8 bits of a 32-bit linear congruential state seeded with 12345, so every
// run serves the same content and a wrong prefix is unlikely to match it.
QByteArray patternBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = 12345;
    for (qsizetype index = 0; index < size; ++index) {
        state = state * 1664525u + 1013904223u;
        bytes[index] = char(state >> 24);
    }
    return bytes;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing or unopenable file reads as an empty array, so the comparisons that follow fail
    // rather than crash.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The engine check prepares a one-file model from a throttled hub on
// 127.0.0.1 and is ended while the file is on its first transfer; the next
// run must continue from the bytes on disk.
class DownloadTermination : public testing::Test {
protected:
    void SetUp() override
    {
        // 8 * 1024 * 1024 = 8,388,608 bytes, so the quarter mark that runAndEnd waits for is
        // 2,097,152 bytes.
        content = patternBytes(8 * 1024 * 1024);
        server.addFile(repository, revision, QStringLiteral("weights.bin"), content);
    }

    QString modelFolder(const QTemporaryDir &home) const
    {
        return dataHomeOf(home) + QStringLiteral("/Velmora/Models/terminated");
    }

    QString writeManifest(const QTemporaryDir &home) const
    {
        // The single entry carries the exact size and hex SHA-256 of `content`; the file is
        // written to home/manifest.json, where environmentFor points VELMORA_MODEL_MANIFEST.
        ModelManifest manifest{repository, revision, {}};
        manifest.files.append({QStringLiteral("weights.bin"), content.size(),
                               QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()),
                               std::nullopt});
        const QString path = home.filePath(QStringLiteral("manifest.json"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(manifest.toJson());
        return path;
    }

    // Starts `velmora --engine-smoke-test`, serving it from this event loop,
    // and calls `end` once the transfer's file holds a quarter of the bytes;
    // returns how the process ended.
    QProcess::ExitStatus runAndEnd(const QTemporaryDir &home, const std::function<void(QProcess &)> &end)
    {
        QProcess process;
        process.setProcessEnvironment(environmentFor(home));
        const QString incoming = modelFolder(home) + QStringLiteral("/weights.bin.incoming");
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer poll;
        bool ended = false;
        // Polled every 5 ms; `ended` makes `end` fire only once, although the file keeps growing
        // between the signal and the process exit.
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!ended && QFileInfo(incoming).size() >= content.size() / 4) {
                ended = true;
                end(process);
            }
        });
        poll.start(5);
        // If the process neither finishes nor reaches the quarter mark, the loop still leaves
        // after 60 seconds and the checks below report it.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        process.start(QStringLiteral(VELMORA_EXECUTABLE), {QStringLiteral("--engine-smoke-test")});
        loop.exec();
        EXPECT_TRUE(ended) << "the transfer never reached a quarter: " << process.readAllStandardError().toStdString();
        // Kills and reaps a process that outlived the loop, so its exit status is final and
        // nothing carries over into the next case.
        if (process.state() != QProcess::NotRunning) {
            ADD_FAILURE() << "velmora did not end";
            process.kill();
            process.waitForFinished();
        }
        return process.exitStatus();
    }

    // The next run, to its end: it prepares the model and then fails to
    // load it, which is no model (and so forgets the verification).
    void runToTheEnd(const QTemporaryDir &home)
    {
        QProcess process;
        process.setProcessEnvironment(environmentFor(home));
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        process.start(QStringLiteral(VELMORA_EXECUTABLE), {QStringLiteral("--engine-smoke-test")});
        loop.exec();
        EXPECT_EQ(process.state(), QProcess::NotRunning);
        // Runs unconditionally, so a process still alive after the 60-second guard does not
        // survive into the next case.
        process.kill();
        process.waitForFinished();
    }

    QProcessEnvironment environmentFor(const QTemporaryDir &home) const
    {
        return velmoraEnvironment(home, {{QStringLiteral("VELMORA_HUB_URL"), server.baseAddress()},
                                         {QStringLiteral("VELMORA_MODEL_MANIFEST"),
                                          home.filePath(QStringLiteral("manifest.json"))}});
    }

    // One server for every case in the loop, so its request list keeps growing across them.
    HubTestServer server;
    QByteArray content;
};

TEST_F(DownloadTermination, BytesOfAnEndedProcessAreContinuedWithARangedRequest)
{
    const struct {
        const char *name;
        std::function<void(QProcess &)> end;
        bool orderly;  // the process ended its transfer itself and recorded all bytes
    } cases[] = {
        {"SIGKILL", [](QProcess &process) { process.kill(); }, false},
        {"SIGTERM", [](QProcess &process) { process.terminate(); }, true},
        {"SIGINT", [](QProcess &process) { ::kill(pid_t(process.processId()), SIGINT); }, true},
        {"SIGHUP", [](QProcess &process) { ::kill(pid_t(process.processId()), SIGHUP); }, true},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh temporary home for each case, so no partial file or resume record leaks from one
        // signal to the next.
        QTemporaryDir home;
        writeManifest(home);
        // Slows the hub, so the poll sees the quarter mark while the first transfer is still
        // running.
        server.setThrottle(64 * 1024, 10);
        QElapsedTimer clock;
        clock.start();
        // Even the orderly cases must report CrashExit: the process ends by the signal, not by
        // returning an exit code.
        EXPECT_EQ(runAndEnd(home, test.end), QProcess::CrashExit) << "ended by the signal";
        const QString incoming = modelFolder(home) + QStringLiteral("/weights.bin.incoming");
        const qint64 held = QFileInfo(incoming).size();
        // The partial file must lie between the quarter mark and the full size, and must hold
        // exactly the leading bytes of the content.
        EXPECT_GE(held, content.size() / 4);
        EXPECT_LT(held, content.size());
        EXPECT_EQ(readFile(incoming), content.left(held));
        const std::optional<ResumeRecord> record =
            ResumeRecord::fromJson(readFile(modelFolder(home) + QStringLiteral("/weights.bin.resume")));
        ASSERT_TRUE(record) << "no resume record";
        EXPECT_EQ(record->totalSize, content.size());
        // After SIGKILL the record may lag behind the bytes already on disk, so only orderly
        // endings must agree on bytesReceived.
        if (test.orderly) {
            EXPECT_EQ(record->bytesReceived, held);
        }

        server.setThrottle(0, 0);
        // Counting from `before` skips the requests of earlier cases and of the first run.
        const qsizetype before = server.requests().size();
        runToTheEnd(home);
        ASSERT_GT(server.requests().size(), before);
        // With 2,097,152 bytes held, the continuation must ask for "bytes=2097152-", that is, from
        // the first missing byte to the end.
        EXPECT_EQ(server.requests().last().headers.value("range"), "bytes=" + QByteArray::number(held) + '-');
        // Only a file that verified is put in place.
        EXPECT_EQ(readFile(modelFolder(home) + QStringLiteral("/weights.bin")), content);
    }
}

} // namespace
