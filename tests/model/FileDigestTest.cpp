/*
 * Checks FileDigest::compute against digests known for fixed bytes, a missing file and a stop
 * requested before any read. It then checks LocalModelStore::validFile on the real tokenizer file
 * against the built-in manifest, with its size and then its hash replaced.
 */
#include "model/FileDigest.h"
#include "model/LocalModelStore.h"
#include "model/ModelManifest.h"
#include "async/Cancellation.h"
#include "tests/AwaitBlocking.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The results of open and write are not checked; QFile closes at scope end, so the bytes are on
// disk once the path is returned.
QString writeTemporary(const QTemporaryDir &folder, const char *name, const QByteArray &bytes)
{
    const QString path = folder.path() + QLatin1Char('/') + QLatin1String(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

TEST(FileDigest, KnownDigests)
{
    QTemporaryDir folder;
    const QString hello = writeTemporary(folder, "hello", "hello\n");
    const QString empty = writeTemporary(folder, "empty", "");
    // `git hash-object` of the same bytes.
    EXPECT_EQ(FileDigest::compute(hello, FileDigest::Algorithm::gitBlobSha1), QStringLiteral("ce013625030ba8dba906f756967f9e9ca394464a"));
    // An empty file still has a digest, because a git blob hash also covers the "blob <size>"
    // header.
    EXPECT_EQ(FileDigest::compute(empty, FileDigest::Algorithm::gitBlobSha1), QStringLiteral("e69de29bb2d1d6434b8b29ae775ad8c2e48c5391"));
    EXPECT_EQ(FileDigest::compute(hello, FileDigest::Algorithm::sha256),
              QStringLiteral("5891b5b522d5df086d0ff0b110fbd9d21bb4fc7163af34d08286a2e846f6be03"));
    // A file that cannot be read gives an empty result that tests false, instead of throwing.
    EXPECT_FALSE(FileDigest::compute(folder.path() + QStringLiteral("/missing"), FileDigest::Algorithm::sha256));
}

TEST(FileDigest, StopBeforeAChunkThrows)
{
    QTemporaryDir folder;
    const QString path = writeTemporary(folder, "data", QByteArray(100, 'x'));
    std::stop_source stop;
    // The stop is requested before the call, so even a 100-byte file throws CancellationError
    // before its first chunk.
    stop.request_stop();
    EXPECT_THROW(FileDigest::compute(path, FileDigest::Algorithm::sha256, stop.get_token()), CancellationError);
}

// The real tokenizer (several 4 MiB chunks) against the built-in manifest.
TEST(FileDigest, RealTokenizerVerifiesAgainstTheBuiltInManifest)
{
    const QByteArray data = qgetenv("VELMORA_TEST_DATA");
    // The real file is only available when the variable names the test data folder; otherwise the
    // test is skipped, not failed.
    if (data.isEmpty())
        GTEST_SKIP() << "VELMORA_TEST_DATA is not set (scripts/test sets it)";
    const QString tokenizer = QString::fromLocal8Bit(data) + QStringLiteral("/tokenizer-qwen3/package/models/tokenizer.json");
    ModelManifest::File entry;
    // entry stays default-built if no manifest file is named tokenizer.json.
    for (const ModelManifest::File &file : ModelManifest::builtIn().files) {
        if (file.name == QLatin1String("tokenizer.json"))
            entry = file;
    }
    EXPECT_TRUE(awaitBlocking(LocalModelStore::validFile(tokenizer, entry, {})));
    ModelManifest::File wrongSize = entry;
    // One byte more than the real size must make the file invalid.
    wrongSize.size += 1;
    EXPECT_FALSE(awaitBlocking(LocalModelStore::validFile(tokenizer, wrongSize, {})));
    ModelManifest::File byGitHash = entry;
    // With sha256 removed, only the replaced gitHash is left to check against, and the file must
    // fail.
    byGitHash.sha256.reset();
    byGitHash.gitHash = QStringLiteral("0000000000000000000000000000000000000000");
    EXPECT_FALSE(awaitBlocking(LocalModelStore::validFile(tokenizer, byGitHash, {})));
}

} // namespace
