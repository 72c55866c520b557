/*
 * Drives LocalModelStore::prepare and ModelDownloader::download against an in-process
 * HubTestServer serving a three-file manifest. The fixture points the hub address variable at that
 * server, and prepare() collects progress fractions. interruptLargeFileAfter leaves a resumable
 * partial transfer, which several tests start from. Checks cover the files in place, the
 * verified-revision marker, resume records beside .incoming bytes, the Range and If-Range headers
 * sent, and the exact user message. The server's request log grows across the cases of one test
 * while the directory is cleared, so counts are taken from a before index.
 */
#include "HubTestServer.h"

#include "model/LocalModelStore.h"
#include "model/ModelDownloader.h"
#include "model/ResumeRecord.h"
#include "model/TransferError.h"
#include "model/VerificationMarker.h"
#include "async/Cancellation.h"
#include "state/VelmoraError.h"
#include "tests/AwaitBlocking.h"
#include "tests/FifoWithoutWriter.h"
#include "tests/NamespaceChild.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QTemporaryDir>
#include <QSemaphore>
#include <QThread>

#include "DownloadMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace std::chrono_literals;

namespace {

const QString repository = QStringLiteral("test-owner/tiny-model");
const QString revision = QStringLiteral("0123456789abcdef0123456789abcdef01234567");


// Deterministic bytes from a 32-bit linear congruential generator, so each seed gives the same
// content in every run and different seeds differ. The top eight bits are taken because the low
// bits of such a generator repeat with short periods.
QByteArray patternBytes(qsizetype size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = quint32(seed) * 2654435761u + 1;
    for (qsizetype index = 0; index < size; ++index) {
        state = state * 1664525u + 1013904223u;
        bytes[index] = char(state >> 24);
    }
    return bytes;
}

QString sha256Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString gitHashOf(const QByteArray &bytes)
{
    // Git hashes a blob as "blob <size>", a zero byte, then the content; 900 bytes give the header
    // "blob 900".
    const QByteArray blob = "blob " + QByteArray::number(bytes.size()) + '\0' + bytes;
    return QString::fromLatin1(QCryptographicHash::hash(blob, QCryptographicHash::Sha1).toHex());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, so comparisons fail instead of throwing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Creates parent folders first, for files such as tokenizer/vocab.json. The ASSERT inside ends
    // only this helper, not the test.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Lists files and folders recursively as relative paths, hidden ones included, so any leftover
// temporary or resume file shows up; sorting makes whole-list comparisons exact.
QStringList filesBelow(const QString &directory)
{
    QStringList names;
    QDir root(directory);
    const auto entries = QDir(directory).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir()) {
            for (const QString &inner : filesBelow(entry.absoluteFilePath()))
                names.append(entry.fileName() + QLatin1Char('/') + inner);
        } else {
            names.append(entry.fileName());
        }
    }
    names.sort();
    return names;
}

// Turns an outcome into one comparable string: the application's error gives its user description,
// any other exception is marked unexpected, and success gives "nothing thrown", which cases use as
// the expected text for success.
QString thrownMessage(const std::function<void()> &action)
{
    try {
        action();
    } catch (const VelmoraError &error) {
        return error.description();
    } catch (const std::exception &error) {
        return QStringLiteral("unexpected: ") + QString::fromUtf8(error.what());
    }
    return QStringLiteral("nothing thrown");
}

class LocalModelStoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Three files: small ones checked by git blob hash (one inside a
        // folder) and a larger one by SHA-256, large enough to arrive in
        // many pieces.
        contents = {patternBytes(1500, 1), patternBytes(700 * 1024, 2), patternBytes(900, 3)};
        manifest.repository = repository;
        manifest.revision = revision;
        // Each entry is name, size, optional SHA-256, optional git hash; the first and third use
        // only the git hash, the second only SHA-256.
        manifest.files = {
            {QStringLiteral("config.json"), contents[0].size(), std::nullopt, gitHashOf(contents[0])},
            {QStringLiteral("model.safetensors"), contents[1].size(), sha256Of(contents[1]), std::nullopt},
            {QStringLiteral("tokenizer/vocab.json"), contents[2].size(), std::nullopt, gitHashOf(contents[2])},
        };
        for (int index = 0; index < 3; ++index)
            server.addFile(repository, revision, manifest.files[index].name, contents[index]);
        // Sends the store to the test server; TearDown unsets it, and some tests override it.
        qputenv("VELMORA_HUB_URL", server.baseAddress().toUtf8());
        // Not created here; prepare must create it.
        directory = folder.path() + QStringLiteral("/Models/tiny-model");
    }

    void TearDown() override { qunsetenv("VELMORA_HUB_URL"); }

    // Progress is cleared on each call, so after a second prepare it holds only that run's
    // reports; awaitBlocking rethrows what the preparation threw.
    void prepare(std::stop_token stop = {}, TransferLimits limits = {})
    {
        progress.clear();
        awaitBlocking(LocalModelStore::prepare(
            directory, manifest, [this](double fraction) { progress.append(fraction); }, stop, limits));
    }

    QString prepareMessage(TransferLimits limits = {})
    {
        return thrownMessage([&] { prepare({}, limits); });
    }

    QString path(const QString &name) const { return directory + QLatin1Char('/') + name; }

    // Besides the exact contents and a marker for this revision that vouches for every file, the
    // listing must hold nothing else: no .download, .resume or .incoming left behind.
    void expectModelInPlace()
    {
        for (int index = 0; index < 3; ++index)
            EXPECT_EQ(readFile(path(manifest.files[index].name)), contents[index]) << manifest.files[index].name.toStdString();
        const std::optional<VerificationMarker> marker = VerificationMarker::read(path(QStringLiteral("verified-revision")));
        ASSERT_TRUE(marker);
        EXPECT_EQ(marker->revision, revision);
        for (const ModelManifest::File &file : manifest.files)
            EXPECT_TRUE(marker->vouchesFor(directory, file.name)) << file.name.toStdString();
        EXPECT_EQ(filesBelow(directory),
                  (QStringList{"config.json", "model.safetensors", "tokenizer/vocab.json", "verified-revision"}));
    }

    // Leaves model.safetensors interrupted after `bytes` with its resume record.
    void interruptLargeFileAfter(qint64 bytes)
    {
        // The empty behaviour answers config.json, and the cut then hits model.safetensors, the
        // next request without a range; vocab.json is never asked for.
        HubTestServer::Behaviour cut;
        cut.cutAfter = bytes;
        server.queueBehaviour({});
        server.queueBehaviour(cut);
        // A transfer cut short reports the stalled message.
        EXPECT_EQ(prepareMessage(), DownloadMessages::stalled);
        ASSERT_TRUE(QFile::exists(path(QStringLiteral("model.safetensors.resume"))));
        // Let any request that Qt repeats on its own reach the server now.
        QEventLoop settle;
        QTimer::singleShot(50, &settle, &QEventLoop::quit);
        settle.exec();
    }

    QTemporaryDir folder;
    HubTestServer server;
    ModelManifest manifest;
    QList<QByteArray> contents;
    QString directory;
    QList<double> progress;
};

TEST_F(LocalModelStoreTest, FetchesEveryFileThroughRedirectsAndLeavesOnlyModelAndMarker)
{
    server.setRedirect(true);
    server.setThrottle(64 * 1024, 5);
    prepare();
    expectModelInPlace();
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_DOUBLE_EQ(progress.last(), 1.0);
    // Reports while the large file arrives, not only at the ends of files.
    const double largeStart = double(contents[0].size()) / double(manifest.totalSize());
    const double largeEnd = double(contents[0].size() + contents[1].size()) / double(manifest.totalSize());
    // At least one report falls strictly inside that share.
    EXPECT_TRUE(std::any_of(progress.begin(), progress.end(), [&](double f) { return f > largeStart && f < largeEnd; }));
    // Three, because the 302 answers are not counted.
    EXPECT_EQ(server.fileRequestCount(), 3);
    for (const HubTestServer::Request &request : server.requests()) {
        // identity asks for no compression, so sizes and ranges refer to the file's own bytes.
        EXPECT_EQ(request.headers.value("accept-encoding"), "identity");
        EXPECT_FALSE(request.headers.contains("range"));
    }
    // Files are fetched in manifest order, at the hub's path layout.
    EXPECT_EQ(server.requests().first().path, "/" + repository.toUtf8() + "/resolve/" + revision.toUtf8() + "/config.json");
}

// A file is trusted without reading it only while the file system says it
// was not written since it was verified.
TEST_F(LocalModelStoreTest, FilesChangedAfterVerificationAreHashedAgainBeforeUse)
{
    const QString weights = path(QStringLiteral("model.safetensors"));
    QByteArray changed = contents[1];
    changed[10] = char(changed[10] ^ 1);
    // Writes into the existing file without truncating it, so its size stays the same.
    const auto overwriteInPlace = [&](const QByteArray &bytes) {
        QFile file(weights);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.write(bytes);
    };
    const struct {
        const char *name;
        std::function<void()> change;
        bool checkedAgain;  // the preparation went through the files, reporting progress
        int transfers;      // files fetched again
    } cases[] = {
        {"untouched", [] {}, false, 0},
        {"one weight byte changed in place", [&] { overwriteInPlace(changed); }, true, 1},
        {"changed with its modification time set back",
         [&] {
             const QDateTime modified = QFileInfo(weights).lastModified();
             overwriteInPlace(changed);
             QFile file(weights);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             // Puts the old modification time back, so that time alone cannot show the change; the
             // case still expects a new hash and a transfer.
             ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
         },
         true, 1},
        {"replaced by an identical copy", [&] {
             // Copy then rename gives a new file with the same bytes: hashed again, nothing
             // fetched.
             ASSERT_TRUE(QFile::copy(weights, weights + QStringLiteral(".copy")));
             ASSERT_EQ(::rename(QFile::encodeName(weights + QStringLiteral(".copy")).constData(),
                                QFile::encodeName(weights).constData()), 0);
         },
         true, 0},
        {"a marker of the earlier form, the revision alone",
         [&] { writeFile(path(QStringLiteral("verified-revision")), revision.toUtf8()); }, true, 0},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        // Each case starts from an empty folder and a complete first preparation.
        QDir(directory).removeRecursively();
        prepare();
        const qsizetype requests = server.requests().size();
        test.change();
        prepare();
        EXPECT_EQ(server.requests().size(), requests + test.transfers);
        // Progress is reported only when the files are gone through; the untouched case must
        // report nothing at all.
        EXPECT_EQ(!progress.isEmpty(), test.checkedAgain);
        if (test.checkedAgain) {
            EXPECT_DOUBLE_EQ(progress.last(), 1.0);
        }
        expectModelInPlace();
    }
}

// What the engine asks when answers look like damaged weights: the files
// as they are now, whatever the marker says.
TEST_F(LocalModelStoreTest, VerifyHashesEveryFileAsItIsNow)
{
    prepare();
    EXPECT_TRUE(awaitBlocking(LocalModelStore::verify(directory, manifest, {})));
    QFile weights(path(QStringLiteral("model.safetensors")));
    ASSERT_TRUE(weights.open(QIODevice::ReadWrite));
    ASSERT_TRUE(weights.seek(contents[1].size() / 2));
    // Zeroes 1 KiB in the middle of the file in place; verify ignores the marker and returns
    // false.
    weights.write(QByteArray(1024, '\0'));
    weights.close();
    EXPECT_FALSE(awaitBlocking(LocalModelStore::verify(directory, manifest, {})));
}

TEST_F(LocalModelStoreTest, MarkerWithLineFeedRehashesEveryFileAndIsRewrittenExactly)
{
    prepare();
    const qsizetype requests = server.requests().size();
    // A trailing newline makes the marker unacceptable as written.
    writeFile(path(QStringLiteral("verified-revision")), revision.toUtf8() + '\n');
    prepare();
    EXPECT_EQ(server.requests().size(), requests);
    // One report per file hashed, and no request: the files are checked again but not fetched, and
    // expectModelInPlace checks the rewritten marker.
    EXPECT_EQ(progress.size(), 3);
    EXPECT_DOUBLE_EQ(progress.last(), 1.0);
    expectModelInPlace();
}

TEST_F(LocalModelStoreTest, OneChangedByteFetchesOnlyThatFile)
{
    prepare();
    QByteArray changed = contents[1];
    // Flips one bit a third of the way in; the marker is removed so that every file is checked.
    changed[changed.size() / 3] = char(changed[changed.size() / 3] ^ 0x10);
    writeFile(path(QStringLiteral("model.safetensors")), changed);
    QFile::remove(path(QStringLiteral("verified-revision")));
    const qsizetype requests = server.requests().size();
    prepare();
    ASSERT_EQ(server.requests().size(), requests + 1);
    EXPECT_TRUE(server.requests().last().path.endsWith("/model.safetensors"));
    const double firstShare = double(contents[0].size()) / double(manifest.totalSize());
    // config.json verifies without a transfer, so the first report is its share: 1500 / (1500 +
    // 716800 + 900).
    EXPECT_DOUBLE_EQ(progress.first(), firstShare);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_DOUBLE_EQ(progress.last(), 1.0);
    expectModelInPlace();
}

TEST_F(LocalModelStoreTest, VerifiedPartialFileIsCommittedWithoutNetwork)
{
    // Leftover .download files with the right bytes are verified and committed, with no request at
    // all.
    writeFile(path(QStringLiteral("config.json.download")), contents[0]);
    writeFile(path(QStringLiteral("model.safetensors.download")), contents[1]);
    writeFile(path(QStringLiteral("tokenizer/vocab.json.download")), contents[2]);
    prepare();
    EXPECT_TRUE(server.requests().isEmpty());
    expectModelInPlace();
}

TEST_F(LocalModelStoreTest, UnverifiedPartialFileIsReplacedByANewTransfer)
{
    // Right size, wrong bytes: the partial file is replaced. The other two files were missing, so
    // all three are fetched.
    writeFile(path(QStringLiteral("model.safetensors.download")), patternBytes(contents[1].size(), 9));
    prepare();
    EXPECT_EQ(server.fileRequestCount(), 3);
    expectModelInPlace();
}

TEST_F(LocalModelStoreTest, InterruptedTransferKeepsItsBytesAndContinuesWithARangedRequest)
{
    interruptLargeFileAfter(300000);
    const std::optional<ResumeRecord> record = ResumeRecord::fromJson(readFile(path(QStringLiteral("model.safetensors.resume"))));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->bytesReceived, 300000);
    // The bytes received so far are kept in the .incoming file that the record names.
    EXPECT_EQ(record->bytesFile, path(QStringLiteral("model.safetensors.incoming")));
    EXPECT_EQ(readFile(record->bytesFile), contents[1].left(300000));
    // Files before the interrupted one are already committed.
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("config.json"))));

    prepare();
    // Qt may send a request again on its own after a connection closed
    // early, so look for the ranged one rather than count.
    const auto &requests = server.requests();
    const auto resumed = std::find_if(requests.begin(), requests.end(), [](const HubTestServer::Request &request) {
        return request.headers.contains("range");
    });
    ASSERT_NE(resumed, requests.end());
    EXPECT_EQ(resumed->headers.value("range"), "bytes=300000-");
    // If-Range carries the recorded validator, so the server sends only the rest if the file is
    // unchanged.
    EXPECT_EQ(resumed->headers.value("if-range").toStdString(), record->validator.toStdString());
    // Progress continues from the bytes already held.
    const double resumedShare = double(contents[0].size() + 300000) / double(manifest.totalSize());
    // The first report may be lower; every later one starts at the 300000 bytes already held.
    EXPECT_TRUE(std::all_of(progress.begin() + 1, progress.end(), [&](double f) { return f >= resumedShare; }));
    expectModelInPlace();
}

// A process that is killed writes no record at its end: the record must be
// on disk before the body arrives.
TEST_F(LocalModelStoreTest, ResumeRecordIsOnDiskBeforeTheFirstBytesArrive)
{
    // Throttling gives many reports while the large file arrives.
    server.setThrottle(64 * 1024, 5);
    const double largeStart = double(contents[0].size()) / double(manifest.totalSize());
    std::optional<ResumeRecord> firstSeen;
    qint64 heldThen = -1;
    awaitBlocking(LocalModelStore::prepare(
        directory, manifest,
        [&](double fraction) {
            // The first report past config.json's share reads the record and the size of the bytes
            // file at that moment.
            if (fraction > largeStart && !firstSeen) {
                firstSeen = ResumeRecord::fromJson(readFile(path(QStringLiteral("model.safetensors.resume"))));
                heldThen = QFileInfo(path(QStringLiteral("model.safetensors.incoming"))).size();
            }
        },
        {}));
    ASSERT_TRUE(firstSeen);
    // The record says 0 while the bytes file already holds data, so it was written before the body
    // began.
    EXPECT_EQ(firstSeen->bytesReceived, 0);
    EXPECT_EQ(firstSeen->totalSize, contents[1].size());
    EXPECT_FALSE(firstSeen->validator.isEmpty());
    EXPECT_EQ(firstSeen->bytesFile, path(QStringLiteral("model.safetensors.incoming")));
    EXPECT_GT(heldThen, 0);
    expectModelInPlace();
}

// What a killed process leaves: bytes on disk and the record written when
// the answer started. The file's length decides where to continue.
TEST_F(LocalModelStoreTest, BytesLeftByAKilledTransferContinueFromTheFileLength)
{
    const QString incoming = path(QStringLiteral("model.safetensors.incoming"));
    const QString address =
        server.baseAddress() + repository + QStringLiteral("/resolve/") + revision + QStringLiteral("/model.safetensors");
    const qint64 size = contents[1].size();
    const struct {
        const char *name;
        qint64 held;
        qint64 recorded;
        std::optional<qint64> total;
        std::optional<QByteArray> range;  // of the large file's request; none: no request
    } cases[] = {
        {"bytes written after the record", 123456, 0, size, "bytes=123456-"},
        {"a record of an earlier version without the total", 123456, 1000, std::nullopt, "bytes=123456-"},
        {"the whole file already held", size, 0, size, std::nullopt},
        {"more bytes than the whole file", size + 10, 0, size, QByteArray()},
        {"fewer bytes than recorded", 1000, 2000, size, QByteArray()},
        {"an empty file", 0, 0, size, QByteArray()},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        QDir(directory).removeRecursively();
        // Up to 16 bytes past the file allow the "more than the whole file" case, which holds size
        // + 10.
        writeFile(incoming, (contents[1] + patternBytes(16, 7)).left(test.held));
        // The validator is built as HubTestServer builds its ETag, so If-Range matches and a
        // ranged request gets 206.
        writeFile(path(QStringLiteral("model.safetensors.resume")),
                  ResumeRecord{address, QStringLiteral("\"") + QString::fromLatin1(QCryptographicHash::hash(contents[1], QCryptographicHash::Sha1).toHex().left(20)) + QStringLiteral("\""),
                               test.recorded, incoming, test.total}
                      .toJson());
        const qsizetype before = server.requests().size();
        prepare();
        // Stays nullopt when the large file was not requested; an empty array means it was
        // requested without a Range header.
        std::optional<QByteArray> range;
        for (qsizetype index = before; index < server.requests().size(); ++index) {
            if (server.requests()[index].path.endsWith("/model.safetensors"))
                range = server.requests()[index].headers.value("range");
        }
        EXPECT_EQ(range, test.range);
        expectModelInPlace();
    }
}

// Opening a FIFO nobody writes to blocks: none of the files the preparation
// reads may be one.
TEST_F(LocalModelStoreTest, FifosInPlaceOfItsFilesNeverBlockThePreparation)
{
    // Each name in turn is made a FIFO. For the marker case the model files are written first, so
    // the marker is the file that gets read.
    for (const char *name : {"verified-revision", "model.safetensors.resume", "model.safetensors",
                             "model.safetensors.download"}) {
        SCOPED_TRACE(name);
        QDir(directory).removeRecursively();
        if (QLatin1String(name) == QLatin1String("verified-revision")) {
            for (int index = 0; index < 3; ++index)
                writeFile(path(manifest.files[index].name), contents[index]);
        }
        QDir().mkpath(directory);
        // Held in an optional so the FIFO helper can be ended before the folder is checked.
        std::optional<FifoWithoutWriter> fifo(std::in_place, QFile::encodeName(path(QLatin1String(name))).toStdString());
        ASSERT_TRUE(fifo->created());
        prepare();
        // readerWasStuck reports whether something opened the FIFO and waited for a writer.
        EXPECT_FALSE(fifo->readerWasStuck()) << "the preparation waited for a writer";
        fifo.reset();
        expectModelInPlace();
    }
}

TEST_F(LocalModelStoreTest, ResumptionAnswersThatDoNotContinueOurBytes)
{
    struct Case {
        const char *name;
        QList<HubTestServer::Behaviour> answers;  // after the interruption
        QString expectedMessage;                  // empty: the model ends up in place
        QList<bool> ranged;                       // which transfer requests of the large file carried a range
    };
    HubTestServer::Behaviour unsatisfiable;
    unsatisfiable.status = 416;
    unsatisfiable.forRangedRequest = true;
    HubTestServer::Behaviour failing;
    failing.status = 500;
    HubTestServer::Behaviour wholeFile;
    wholeFile.ignoreRange = true;
    wholeFile.forRangedRequest = true;
    HubTestServer::Behaviour shiftedRange;
    shiftedRange.rangeStartShift = -1000;
    shiftedRange.forRangedRequest = true;
    HubTestServer::Behaviour resumedCorrupt;
    resumedCorrupt.wrongBytes = true;
    resumedCorrupt.forRangedRequest = true;
    HubTestServer::Behaviour corrupt;
    corrupt.wrongBytes = true;
    // ranged lists, in order, whether each request for the large file after the interruption
    // carried a Range header. A 200 to a ranged request completes in that one transfer; a 416 or a
    // shifted 206 leads to one more request without a range.
    const QList<Case> cases = {
        {"416 restarts once from the first byte", {unsatisfiable}, {}, {true, false}},
        {"416 then a failing restart gives the server message", {unsatisfiable, failing}, DownloadMessages::server, {true, false}},
        {"200 to a ranged request starts over in the same transfer", {wholeFile}, {}, {true}},
        {"206 starting elsewhere restarts from the first byte", {shiftedRange}, {}, {true, false}},
        {"a resumed file that fails verification restarts once", {resumedCorrupt, corrupt}, DownloadMessages::integrity, {true, false}},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QDir(directory).removeRecursively();
        // Every case starts from a fresh interruption at 250000 bytes.
        interruptLargeFileAfter(250000);
        const qsizetype before = server.requests().size();
        // Queued after the interruption, so they answer the resumption's requests.
        for (const HubTestServer::Behaviour &answer : testCase.answers)
            server.queueBehaviour(answer);
        const QString message = prepareMessage();
        EXPECT_EQ(message, testCase.expectedMessage.isEmpty() ? QStringLiteral("nothing thrown") : testCase.expectedMessage);
        QList<bool> ranged;
        for (qsizetype index = before; index < server.requests().size(); ++index) {
            if (server.requests()[index].path.endsWith("/model.safetensors"))
                ranged.append(server.requests()[index].headers.contains("range"));
        }
        EXPECT_EQ(ranged, testCase.ranged);
        if (testCase.expectedMessage.isEmpty())
            expectModelInPlace();
        else
            EXPECT_FALSE(QFile::exists(path(QStringLiteral("model.safetensors.download"))));
        server.setDefaultBehaviour({});
    }
}

TEST_F(LocalModelStoreTest, FailuresOfAFreshTransferAreReportedWithoutRestart)
{
    struct Case {
        const char *name;
        HubTestServer::Behaviour behaviour;
        QString expectedMessage;
        bool resumeFileKept;
    };
    HubTestServer::Behaviour notFound;
    notFound.status = 404;
    HubTestServer::Behaviour corrupt;
    corrupt.wrongBytes = true;
    HubTestServer::Behaviour cutWithoutValidator;
    cutWithoutValidator.cutAfter = 1000;
    cutWithoutValidator.withoutValidator = true;
    HubTestServer::Behaviour tooLong;
    tooLong.extraBytes = 1000;
    HubTestServer::Behaviour endless;
    endless.endless = true;
    const QList<Case> cases = {
        {"404", notFound, DownloadMessages::server, false},
        {"wrong bytes", corrupt, DownloadMessages::integrity, false},
        {"cut without a validator cannot be continued", cutWithoutValidator, DownloadMessages::stalled, false},
        {"a length past the manifest's size", tooLong, DownloadMessages::integrity, false},
        {"a body without end", endless, DownloadMessages::integrity, false},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QDir(directory).removeRecursively();
        const qsizetype before = server.requests().size();
        // The default behaviour meets config.json, the first file; its failure ends the
        // preparation after that one request.
        server.setDefaultBehaviour(testCase.behaviour);
        EXPECT_EQ(prepareMessage(), testCase.expectedMessage);
        EXPECT_EQ(server.requests().size(), before + 1);
        // No case keeps a resume record; a cut answer without an ETag has nothing to continue
        // against.
        EXPECT_EQ(QFile::exists(path(QStringLiteral("config.json.resume"))), testCase.resumeFileKept);
        // Nothing is left, not even an empty folder tree.
        EXPECT_EQ(filesBelow(directory), QStringList());
        server.setDefaultBehaviour({});
    }
}

TEST_F(LocalModelStoreTest, FileWithNeitherHashNeverVerifies)
{
    // config.json had only a git hash; without it the file cannot verify, so the transfer ends
    // with the integrity message and nothing is committed.
    manifest.files[0].gitHash.reset();
    EXPECT_EQ(prepareMessage(), DownloadMessages::integrity);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("config.json"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("config.json.download"))));
}

TEST_F(LocalModelStoreTest, StallWhileResumingTimesOutAndKeepsTheResumeData)
{
    // 200000 bytes from the interruption, then a resumption that stalls after 100000 more, so the
    // record must say 300000.
    interruptLargeFileAfter(200000);
    HubTestServer::Behaviour stall;
    stall.stallAfter = 100000;
    stall.forRangedRequest = true;
    server.queueBehaviour(stall);
    TransferLimits shortSilence;
    // A 300 ms silence limit ends the stalled resumption quickly.
    shortSilence.silence = 300ms;
    EXPECT_EQ(prepareMessage(shortSilence), DownloadMessages::stalled);
    const std::optional<ResumeRecord> record = ResumeRecord::fromJson(readFile(path(QStringLiteral("model.safetensors.resume"))));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->bytesReceived, 300000);
    // A later preparation with default limits continues from the record and finishes.
    prepare();
    expectModelInPlace();
}

TEST_F(LocalModelStoreTest, TransferThatKeepsTricklingEndsAtTheWholeTransferLimit)
{
    // About 4 KiB every 10 ms, roughly 400 KiB a second, so 400 ms for the whole transfer ends
    // well before 700 KiB arrive. The 5 s silence limit never triggers, because bytes keep coming.
    server.setThrottle(4 * 1024, 10);
    TransferLimits limits;
    limits.silence = 5s;
    limits.whole = 400ms;
    EXPECT_EQ(prepareMessage(limits), DownloadMessages::stalled);
    const std::optional<ResumeRecord> record = ResumeRecord::fromJson(readFile(path(QStringLiteral("model.safetensors.resume"))));
    ASSERT_TRUE(record) << "the bytes received so far can be continued";
    EXPECT_GT(record->bytesReceived, 0);
    EXPECT_LT(record->bytesReceived, contents[1].size());
}

TEST_F(LocalModelStoreTest, TransferBelowTheFloorRateTimesOutWhileOneAboveItFinishes)
{
    TransferLimits limits;
    limits.silence = 10s;
    // The rate is judged over 300 ms windows against a floor of 16 KiB a second.
    limits.window = 300ms;
    limits.floor = 16 * 1024;
    const struct {
        const char *name;
        qint64 bytes;  // sent every 10 ms
        QString expectedMessage;
    } cases[] = {
        {"a byte at a time", 1, DownloadMessages::stalled},
        {"well above the floor", 64 * 1024, QStringLiteral("nothing thrown")},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        QDir(directory).removeRecursively();
        server.setThrottle(test.bytes, 10);
        EXPECT_EQ(prepareMessage(limits), test.expectedMessage);
    }
}

// Plain http is for a hub on this machine only: anyone on the path could
// answer it.
TEST_F(LocalModelStoreTest, RedirectToPlainHttpElsewhereIsNotFollowed)
{
    QHostAddress outside;
    // Keeps the last non-loopback IPv4 address found.
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            outside = address;
    }
    if (outside.isNull())
        GTEST_SKIP() << "this machine has no address outside loopback";
    // Listens on every IPv4 address so the redirect target could really be reached; its empty
    // request log shows the redirect was not followed.
    HubTestServer elsewhere(QHostAddress::AnyIPv4);
    for (int index = 0; index < 3; ++index)
        elsewhere.addFile(repository, revision, manifest.files[index].name, contents[index]);
    server.setRedirect(true, "http://" + outside.toString().toLatin1() + ':' + QByteArray::number(elsewhere.port()) + "/cdn/");
    EXPECT_EQ(prepareMessage(), DownloadMessages::connect);
    EXPECT_TRUE(elsewhere.requests().isEmpty());
    EXPECT_EQ(filesBelow(directory), QStringList());
}

TEST_F(LocalModelStoreTest, UnreachableServerGivesTheConnectionMessage)
{
    // Listening and then closing gives a port with no listener behind it.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    // Overrides the fixture's address; TearDown unsets it.
    qputenv("VELMORA_HUB_URL", QStringLiteral("http://127.0.0.1:%1/").arg(port).toUtf8());
    EXPECT_EQ(prepareMessage(), DownloadMessages::connect);
}

TEST_F(LocalModelStoreTest, CancellationDuringTransferSavesResumeDataForTheNextPreparation)
{
    server.setThrottle(64 * 1024, 5);
    std::stop_source stop;
    bool cancelledOnce = false;
    try {
        awaitBlocking(LocalModelStore::prepare(
            directory, manifest,
            [&](double fraction) {
                // 10 % of the total lies inside model.safetensors, since config.json is about 0.2
                // %, so the stop lands during the large file.
                if (fraction > 0.1 && !cancelledOnce) {
                    cancelledOnce = true;
                    stop.request_stop();
                }
            },
            stop.get_token()));
        ADD_FAILURE() << "prepare finished despite the cancellation";
    } catch (const CancellationError &) {
    }
    const std::optional<ResumeRecord> record = ResumeRecord::fromJson(readFile(path(QStringLiteral("model.safetensors.resume"))));
    ASSERT_TRUE(record);
    EXPECT_GT(record->bytesReceived, 0);
    // The bytes file holds exactly the recorded prefix, no more.
    EXPECT_EQ(readFile(record->bytesFile), contents[1].left(record->bytesReceived));
    // The resumption runs unthrottled.
    server.setThrottle(0, 0);
    prepare();
    // Searching from the end finds the latest request for the large file, the resumed one.
    const auto resumed = std::find_if(server.requests().rbegin(), server.requests().rend(), [](const auto &request) {
        return request.path.endsWith("/model.safetensors");
    });
    EXPECT_EQ(resumed->headers.value("range"), "bytes=" + QByteArray::number(record->bytesReceived) + "-");
    expectModelInPlace();
}

// A server on a thread of its own, so that it sends at full speed whatever
// the main thread is doing.
class ServerThread : public QThread {
public:
    // Blocks on the semaphore until run has built the server and stored its address, so
    // baseAddress is set before the constructor returns.
    explicit ServerThread(std::function<void(HubTestServer &)> setUp) : m_setUp(std::move(setUp))
    {
        start();
        m_ready.acquire();
    }
    // quit ends exec, and wait returns once run has ended and the server on that thread is
    // destroyed.
    ~ServerThread() override
    {
        quit();
        wait();
    }
    QString baseAddress() const { return m_baseAddress; }

private:
    void run() override
    {
        // Built and destroyed on the new thread, so its sockets and timers live there.
        HubTestServer server;
        m_setUp(server);
        m_baseAddress = server.baseAddress();
        m_ready.release();
        exec();
    }

    std::function<void(HubTestServer &)> m_setUp;
    QString m_baseAddress;
    QSemaphore m_ready;
};

// The application's main thread has more to do than write the file; while
// it lags, the network thread must not read ahead of it without bound, or a
// stop meets hundreds of megabytes still to be written.
TEST_F(LocalModelStoreTest, StopEndsAFastTransferWithLittleLeftToWrite)
{
    const QByteArray large(256 * 1024 * 1024, 'x');
    const ServerThread fast([&](HubTestServer &hub) { hub.addFile(repository, revision, QStringLiteral("large"), large); });
    const QString address = fast.baseAddress() + repository + QStringLiteral("/resolve/") + revision + QStringLiteral("/large");
    QNetworkAccessManager network;
    std::stop_source stop;
    qint64 atStop = -1, last = 0;
    // Sleeps 300 µs per report to act as a busy main thread, and requests a stop once more than 64
    // MiB were reported.
    const auto busyMainThread = [&](qint64 received) {
        last = received;
        QThread::usleep(300);
        if (received > 64 * 1024 * 1024 && atStop < 0) {
            atStop = received;
            stop.request_stop();
        }
    };
    // Target path, expected size, no earlier resume record, progress and a second empty callback,
    // and the stop token.
    auto download = ModelDownloader::download(network, ModelDownloader::request(address), folder.path() + QStringLiteral("/large"),
                                              large.size(), std::nullopt, {busyMainThread, {}}, stop.get_token());
    try {
        awaitBlocking(std::move(download));
        ADD_FAILURE() << "the download finished despite the stop";
    } catch (const ModelDownloader::Interrupted &interrupted) {
        // The resume data counts exactly the bytes last reported.
        EXPECT_EQ(interrupted.resumeData().bytesReceived, last);
    }
    ASSERT_GT(atStop, 0);
    // No more than 2 MiB may be reported after the stop, which bounds how far reading ran ahead of
    // writing.
    EXPECT_LE(last - atStop, 2 * 1024 * 1024);
}

TEST_F(LocalModelStoreTest, CancelledBeforeTheTransferStartsTheDownloadEndsOnceWithTheOldResumeData)
{
    const QString bytesFile = folder.path() + QStringLiteral("/held.incoming");
    writeFile(bytesFile, contents[1].left(5000));
    const QString address = server.baseAddress() + repository + QStringLiteral("/resolve/") + revision + QStringLiteral("/model.safetensors");
    // A record for 5000 bytes already held.
    const ResumeRecord held{address, QStringLiteral("\"etag\""), 5000, bytesFile, std::nullopt};
    QNetworkAccessManager network;
    std::stop_source stop;
    auto download = ModelDownloader::download(network, ModelDownloader::request(address), bytesFile, contents[1].size(), held,
                                              {[](qint64) {}, {}}, stop.get_token());
    // The stop comes after the download was created but before it is awaited.
    stop.request_stop();
    try {
        awaitBlocking(std::move(download));
        ADD_FAILURE() << "the download finished despite the cancellation";
    } catch (const ModelDownloader::Interrupted &interrupted) {
        // The record comes back unchanged, and the error inside it is a cancelled TransferError.
        EXPECT_EQ(interrupted.resumeData(), held);
        try {
            std::rethrow_exception(interrupted.error());
        } catch (const TransferError &error) {
            EXPECT_EQ(error.code(), TransferError::Code::cancelled);
        }
    }
    // The held bytes are left untouched.
    EXPECT_EQ(readFile(bytesFile), contents[1].left(5000));
}

// Two processes on one folder, as a self-check started beside the running
// application: the second waits for the first, then finds the files verified.
TEST_F(LocalModelStoreTest, SecondPreparerOfAFolderWaitsForTheFirst)
{
    server.setThrottle(64 * 1024, 5);
    QList<double> firstProgress, secondProgress;
    // All three preparations of the same folder start before any is awaited.
    auto first = LocalModelStore::prepare(directory, manifest, [&](double f) { firstProgress.append(f); }, {});
    auto second = LocalModelStore::prepare(directory, manifest, [&](double f) { secondProgress.append(f); }, {});
    std::stop_source stop;
    auto given_up = LocalModelStore::prepare(directory, manifest, [](double) {}, stop.get_token());
    // The third gives up at once while it waits for the first.
    stop.request_stop();
    EXPECT_THROW(awaitBlocking(std::move(given_up)), CancellationError);
    // The first has not finished when the waiting one leaves.
    EXPECT_LT(firstProgress.size(), 3) << "a waiting preparer can leave before the first ends";
    EXPECT_EQ(awaitBlocking(std::move(first)), directory);
    EXPECT_EQ(awaitBlocking(std::move(second)), directory);
    EXPECT_EQ(server.fileRequestCount(), 3);
    // The second waited, then found the files verified: it reports no progress and fetches
    // nothing, so three requests in all.
    EXPECT_TRUE(secondProgress.isEmpty());
    expectModelInPlace();
}

TEST_F(LocalModelStoreTest, StopRequestedBeforePreparationTouchesNothing)
{
    std::stop_source stop;
    stop.request_stop();
    // A stop requested before the call throws without any request and without creating the folder.
    EXPECT_THROW(prepare(stop.get_token()), CancellationError);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(filesBelow(directory), QStringList());
}

// Run again inside a network namespace that has only a loopback device.
TEST_F(LocalModelStoreTest, WithoutAnyNetworkTheFirstTransferFailsAtOnceAsOffline)
{
    // The parent runs this test again as a child in the namespace and returns; only the child
    // performs the check.
    if (!NamespaceChild::isChild()) {
        NamespaceChild::runCurrentTest(QStringLiteral("-rn"));
        return;
    }
    // A name under .invalid never resolves; with only loopback the failure must be reported as
    // offline, not as a failed connection.
    qputenv("VELMORA_HUB_URL", "https://hub.velmora-test.invalid/");
    EXPECT_EQ(prepareMessage(), DownloadMessages::offline);
}

} // namespace
