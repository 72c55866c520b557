/*
 * Checks that ModelManifest reads, writes and validates the description of a model download: a
 * repository, a pinned revision, and files with sizes and hashes. It also checks that ActiveModel,
 * LocalModelStore and ModelHub take their folder, revision, size and addresses from that manifest.
 * Manifests given as JSON go through fromJson, which must either return an equal manifest or throw
 * a VelmoraError whose description starts with "Invalid model manifest: ". The fixture tests set
 * the data folder, the manifest override and the hub override through environment variables. Each
 * test therefore sees only its own temporary folder.
 */
#include "model/ActiveModel.h"
#include "model/LocalModelStore.h"
#include "model/ModelHub.h"
#include "model/ModelManifest.h"
#include "state/VelmoraError.h"
#include "tests/CaseName.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Pins the names in this exact order, because the test then reaches entries by index: 5 is the
// weights file and 4 is merges.txt.
TEST(ModelManifest, BuiltInManifestHoldsTheElevenFilesOfThePinnedRevision)
{
    const ModelManifest &manifest = ModelManifest::builtIn();
    EXPECT_EQ(manifest.repository, QStringLiteral("mlx-community/Qwen3-4B-Instruct-2507-4bit"));
    EXPECT_EQ(manifest.revision, QStringLiteral("50d427756c6b1b2fe0c0a10f67fbda1fc8e82c1b"));
    QStringList names;
    for (const ModelManifest::File &file : manifest.files)
        names.append(file.name);
    EXPECT_EQ(names, (QStringList{"added_tokens.json", "chat_template.jinja", "config.json", "generation_config.json",
                                  "merges.txt", "model.safetensors", "model.safetensors.index.json",
                                  "special_tokens_map.json", "tokenizer.json", "tokenizer_config.json", "vocab.json"}));
    // The total is the sum of all eleven sizes. The weights alone account for 2263022417 of the
    // 2278969697 bytes.
    EXPECT_EQ(manifest.totalSize(), 2278969697);
    const ModelManifest::File &weights = manifest.files[5];
    EXPECT_EQ(weights.size, 2263022417);
    EXPECT_EQ(weights.sha256, QStringLiteral("2a73c6c248601ab904e035548abd8e6abb65ea27dcb5f342fb0a8910eb44173f"));
    // Each entry here carries one kind of hash: the weights have only sha256, merges.txt has only
    // gitHash, and the count below allows exactly two sha256 entries among the eleven.
    EXPECT_FALSE(weights.gitHash);
    const ModelManifest::File &merges = manifest.files[4];
    EXPECT_FALSE(merges.sha256);
    EXPECT_EQ(merges.gitHash, QStringLiteral("31349551d90c7606f325fe0f11bbb8bd5fa0d7c7"));
    int withSha256 = 0;
    for (const ModelManifest::File &file : manifest.files)
        withSha256 += file.sha256 ? 1 : 0;
    EXPECT_EQ(withSha256, 2);
}

TEST(ModelManifest, JsonRoundTripKeepsEveryField)
{
    const ModelManifest &manifest = ModelManifest::builtIn();
    // Depends on operator== comparing every field, so a field that toJson drops or fromJson
    // misreads shows up as an inequality.
    EXPECT_EQ(ModelManifest::fromJson(manifest.toJson()), manifest);
}

TEST(ModelManifest, AbsentHashesMayBeNullOrMissing)
{
    // A null sha256 on the first entry and a missing gitHash on the second must both read as an
    // empty optional, while each entry's other hash is kept.
    const ModelManifest manifest = ModelManifest::fromJson(
        R"({"repository": "a/b", "revision": "0123456789abcdef0123456789abcdef01234567",
            "files": [{"name": "x.json", "size": 3, "sha256": null, "gitHash": "b54f9135e44c1e81047e8d05cb027af8bc039eed"},
                      {"name": "y.json", "size": 0, "sha256": "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"}]})");
    ASSERT_EQ(manifest.files.size(), 2);
    EXPECT_FALSE(manifest.files[0].sha256);
    EXPECT_TRUE(manifest.files[0].gitHash);
    EXPECT_TRUE(manifest.files[1].sha256);
    EXPECT_FALSE(manifest.files[1].gitHash);
}

// Splices the repository text unescaped into a manifest with a 40-character lower-case revision
// and no files, so each case below varies one field.
QByteArray withRepository(const char *repository)
{
    return QByteArray(R"({"repository": ")") + repository
        + R"(", "revision": "0123456789abcdef0123456789abcdef01234567", "files": []})";
}

// Same frame, with the revision text spliced in and the repository fixed at "a/b".
QByteArray withRevision(const char *revision)
{
    return QByteArray(R"({"repository": "a/b", "revision": ")") + revision + R"(", "files": []})";
}

// Puts one raw file object into the files array of an otherwise fixed manifest.
QByteArray withFile(const char *file)
{
    return QByteArray(R"({"repository": "a/b", "revision": "0123456789abcdef0123456789abcdef01234567", "files": [)")
        + file + "]}";
}

// The name is both the printed case and, through caseName, the suffix of the generated test name.
struct MisleadingCase {
    const char *name;
    QByteArray json;
};

// Lets gtest print a failing case by its name instead of its bytes.
void PrintTo(const MisleadingCase &c, std::ostream *out) { *out << c.name; }

class MisleadingManifest : public testing::TestWithParam<MisleadingCase> {};

// Each case must throw a VelmoraError of kind engine with the manifest prefix. If fromJson returns
// normally, ADD_FAILURE records it, and any other exception type escapes the catch and fails the
// test.
TEST_P(MisleadingManifest, IsRejected)
{
    try {
        ModelManifest::fromJson(GetParam().json);
        ADD_FAILURE() << "accepted";
    } catch (const VelmoraError &error) {
        EXPECT_EQ(error.kind(), VelmoraError::Kind::engine);
        EXPECT_TRUE(error.description().startsWith(QStringLiteral("Invalid model manifest: ")));
    }
}

// Outside manifests that could mislead the download.
INSTANTIATE_TEST_SUITE_P(
    Outside, MisleadingManifest,
    testing::ValuesIn(std::vector<MisleadingCase>{
        {"not JSON", "{"},
        {"not an object", "[]"},
        {"repository without owner", withRepository("model")},
        {"repository with three parts", withRepository("a/b/c")},
        {"repository name ..", withRepository("a/..")},
        {"repository with a space", withRepository("a/b c")},
        {"repository with a query", withRepository("a/b?x=1")},
        {"short revision", withRevision("0123456789abcdef")},
        {"upper-case revision", withRevision("0123456789ABCDEF0123456789abcdef01234567")},
        {"branch name as revision", withRevision("main")},
        {"files not an array", R"({"repository": "a/b", "revision": "0123456789abcdef0123456789abcdef01234567", "files": {}})"},
        {"name with ..", withFile(R"({"name": "../escape.json", "size": 1})")},
        {"inner ..", withFile(R"({"name": "a/../../escape.json", "size": 1})")},
        {"absolute name", withFile(R"({"name": "/etc/passwd", "size": 1})")},
        {"empty part", withFile(R"({"name": "a//b.json", "size": 1})")},
        {"trailing slash", withFile(R"({"name": "a/", "size": 1})")},
        {"dot part", withFile(R"({"name": "./a.json", "size": 1})")},
        {"empty name", withFile(R"({"name": "", "size": 1})")},
        {"backslash", withFile(R"({"name": "a\\b.json", "size": 1})")},
        {"percent", withFile(R"({"name": "a%2e.json", "size": 1})")},
        {"negative size", withFile(R"({"name": "a.json", "size": -1})")},
        {"fractional size", withFile(R"({"name": "a.json", "size": 1.5})")},
        {"size as text", withFile(R"({"name": "a.json", "size": "1"})")},
        {"short sha256", withFile(R"({"name": "a.json", "size": 1, "sha256": "abcd"})")},
        {"upper-case gitHash", withFile(R"({"name": "a.json", "size": 1, "gitHash": "B54F9135E44C1E81047E8D05CB027AF8BC039EED"})")},
    }),
    [](const testing::TestParamInfo<MisleadingCase> &info) { return caseName(info.param.name); });

// Entries the preparation could never finish with: refused when read, with
// the reason, instead of failing every download later.
TEST(ModelManifest, EntriesThatCouldNeverBePreparedAreRejectedWithTheReason)
{
    // Wraps several raw file objects, so cases can list duplicates or sizes that add up.
    const auto withFiles = [](const char *files) {
        return QByteArray(R"({"repository": "a/b", "revision": "0123456789abcdef0123456789abcdef01234567", "files": [)")
            + files + "]}";
    };
    // One well-formed git hash shared by every entry, so each case fails only for the reason it
    // names.
    const char *const hash = R"("gitHash": "b54f9135e44c1e81047e8d05cb027af8bc039eed")";
    // Reasons count files from 1. In the last case a.bin alone is 9007199254740992 bytes, which is
    // 2^53, and b.bin's one byte pushes the running total past that at file 2, hence "files 1 to
    // 2".
    const struct {
        const char *name;
        QByteArray json;
        const char *reason;
    } cases[] = {
        {"no hash at all", withFiles(R"({"name": "a.json", "size": 1})"), "file 1 (a.json): needs \"sha256\" or \"gitHash\""},
        {"both hashes null", withFiles(R"({"name": "a.json", "size": 1, "sha256": null, "gitHash": null})"),
         "file 1 (a.json): needs \"sha256\" or \"gitHash\""},
        {"a name listed twice",
         withFiles(QByteArray(R"({"name": "a.json", "size": 1, )") + hash + R"(}, {"name": "b.json", "size": 1, )" + hash
                   + R"(}, {"name": "a.json", "size": 2, )" + hash + "}"),
         "file 3 (a.json) is listed twice"},
        {"the marker's name", withFiles(QByteArray(R"({"name": "verified-revision", "size": 40, )") + hash + "}"),
         "file 1 is named \"verified-revision\", the name of the verification marker"},
        {"more bytes than a total can count exactly",
         withFiles(QByteArray(R"({"name": "a.bin", "size": 9007199254740992, )") + hash
                   + R"(}, {"name": "b.bin", "size": 1, )" + hash + "}"),
         "the sizes of files 1 to 2 add up to more than 2^53 bytes"},
    };
    // SCOPED_TRACE labels each failure with its case, since all cases run inside one test.
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        try {
            ModelManifest::fromJson(test.json);
            ADD_FAILURE() << "accepted";
        } catch (const VelmoraError &error) {
            // The whole description is compared, not just the prefix, so the wording and file
            // numbering of each reason are part of what the test fixes.
            EXPECT_EQ(error.description().toStdString(), std::string("Invalid model manifest: ") + test.reason);
        }
    }
}

// Nested names made of plain parts pass. The marker name is refused only as a whole name:
// "sub/verified-revision" is accepted while "verified-revision" is rejected above.
TEST(ModelManifest, NestedPlainNamesAreAccepted)
{
    const ModelManifest manifest = ModelManifest::fromJson(
        R"({"repository": "Some-Owner/Qwen3-0.6B_x", "revision": "0123456789abcdef0123456789abcdef01234567",
            "files": [{"name": "sub/dir/model-00001.safetensors", "size": 1, "gitHash": "b54f9135e44c1e81047e8d05cb027af8bc039eed"},
                      {"name": "sub/verified-revision", "size": 1, "gitHash": "b54f9135e44c1e81047e8d05cb027af8bc039eed"}]})");
    EXPECT_EQ(manifest.files[0].name, QStringLiteral("sub/dir/model-00001.safetensors"));
    // repositoryName is the part after the slash. Owner and name may mix case, digits, dots,
    // hyphens and underscores.
    EXPECT_EQ(manifest.repositoryName(), QStringLiteral("Qwen3-0.6B_x"));
}

// SetUp points XDG_DATA_HOME at a fresh temporary folder, so the data paths checked below land
// inside it. TearDown clears every override a test may set, so one test's manifest or hub address
// cannot reach the next.
class ActiveModelTest : public testing::Test {
protected:
    void SetUp() override { qputenv("XDG_DATA_HOME", folder.path().toUtf8()); }
    void TearDown() override
    {
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("VELMORA_MODEL_MANIFEST");
        qunsetenv("VELMORA_HUB_URL");
    }
    // QTemporaryDir removes the folder and its contents when the fixture is destroyed.
    QTemporaryDir folder;
};

TEST_F(ActiveModelTest, BuiltInModelLivesInTheApplicationDataFolder)
{
    // With no override the directory is the data home, then "/Velmora/Models/", then the
    // repository name. LocalModelStore must report that same directory, revision and total size.
    const ActiveModel active = ActiveModel::current();
    EXPECT_EQ(active.manifest, ModelManifest::builtIn());
    EXPECT_EQ(active.directory, folder.path() + QStringLiteral("/Velmora/Models/Qwen3-4B-Instruct-2507-4bit"));
    EXPECT_EQ(LocalModelStore::directory(), active.directory);
    EXPECT_EQ(LocalModelStore::revision(), QStringLiteral("50d427756c6b1b2fe0c0a10f67fbda1fc8e82c1b"));
    EXPECT_EQ(LocalModelStore::downloadSize(), 2278969697);
}

TEST_F(ActiveModelTest, ManifestFromTheEnvironmentReplacesTheBuiltInOneAndItsFolder)
{
    // Writes a one-file manifest and names it in VELMORA_MODEL_MANIFEST. The folder then follows
    // its repository name "Qwen3-Tiny", and the download size becomes that file's 10 bytes.
    const QString path = folder.path() + QStringLiteral("/small.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"repository": "someone/Qwen3-Tiny", "revision": "0123456789abcdef0123456789abcdef01234567",
                   "files": [{"name": "config.json", "size": 10, "gitHash": "b54f9135e44c1e81047e8d05cb027af8bc039eed"}]})");
    file.close();
    qputenv("VELMORA_MODEL_MANIFEST", path.toUtf8());
    const ActiveModel active = ActiveModel::current();
    EXPECT_EQ(active.manifest.repository, QStringLiteral("someone/Qwen3-Tiny"));
    EXPECT_EQ(active.directory, folder.path() + QStringLiteral("/Velmora/Models/Qwen3-Tiny"));
    EXPECT_EQ(LocalModelStore::revision(), QStringLiteral("0123456789abcdef0123456789abcdef01234567"));
    EXPECT_EQ(LocalModelStore::downloadSize(), 10);
}

TEST_F(ActiveModelTest, UnreadableOrInvalidManifestFileIsAClearError)
{
    // There are two failing paths: one that does not exist, and a manifest whose only entry climbs
    // out with "../..". Each must throw an error that starts with the variable's name and contains
    // the path.
    const QString invalid = folder.path() + QStringLiteral("/invalid.json");
    QFile file(invalid);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"repository": "x/y", "revision": "0123456789abcdef0123456789abcdef01234567",
                   "files": [{"name": "../../outside", "size": 1}]})");
    file.close();
    for (const QString &path : {folder.path() + QStringLiteral("/missing.json"), invalid}) {
        qputenv("VELMORA_MODEL_MANIFEST", path.toUtf8());
        try {
            ActiveModel::current();
            ADD_FAILURE() << "accepted " << path.toStdString();
        } catch (const VelmoraError &error) {
            EXPECT_TRUE(error.description().startsWith(QStringLiteral("VELMORA_MODEL_MANIFEST")));
            EXPECT_TRUE(error.description().contains(path));
        }
    }
}

TEST_F(ActiveModelTest, HubAddressIsBuiltInOrAValidatedOverride)
{
    EXPECT_EQ(ModelHub::baseAddress(), QStringLiteral("https://huggingface.co/"));
    const QList<std::pair<const char *, bool>> overrides = {
        {"http://127.0.0.1:8080/", true},
        {"http://localhost:8080/hub/", true},
        {"http://[::1]:8080/", true},
        {"https://mirror.example/hub/", true},
        {"http://mirror.example/hub/", false},
        {"http://127.0.0.1.mirror.example/", false},
        {"http://127.0.0.1:8080", false},
        {"ftp://mirror.example/", false},
        {"/local/folder/", false},
        {"https://mirror.example/?token=1/", false},
    };
    for (const auto &[address, valid] : overrides) {
        SCOPED_TRACE(address);
        // Each pass overwrites the variable, and TearDown clears it after the loop.
        qputenv("VELMORA_HUB_URL", address);
        if (valid)
            EXPECT_EQ(ModelHub::baseAddress(), QString::fromLatin1(address));
        else
            EXPECT_THROW(ModelHub::baseAddress(), VelmoraError);
    }
    // fileAddress joins the base, the repository, "resolve/", the revision and the file name, in
    // that order.
    EXPECT_EQ(ModelHub::fileAddress(QStringLiteral("https://huggingface.co/"), ModelManifest::builtIn(), QStringLiteral("config.json")),
              QStringLiteral("https://huggingface.co/mlx-community/Qwen3-4B-Instruct-2507-4bit/resolve/"
                             "50d427756c6b1b2fe0c0a10f67fbda1fc8e82c1b/config.json"));
}

} // namespace
