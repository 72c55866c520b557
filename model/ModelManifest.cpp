/*
 * Decodes and checks the JSON manifest that lists a model's repository, pinned revision and files,
 * and writes it back out. fromJson validates the top level, decodeFile checks each entry's name,
 * size and hashes, and the loop adds the rules that span entries: a bounded size total, no file
 * named like the marker, and no duplicate names. Every fault goes through reject as one
 * VelmoraError naming where it was found. builtIn decodes the embedded manifest once and ends the
 * program if that fails.
 */
#include "ModelManifest.h"

#include "state/VelmoraError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace {

// Qwen3-4B-Instruct-2507 in 4-bit MLX format, pinned to one commit.
constexpr char builtInManifestJson[] = R"({
  "repository": "mlx-community/Qwen3-4B-Instruct-2507-4bit",
  "revision": "50d427756c6b1b2fe0c0a10f67fbda1fc8e82c1b",
  "files": [
    {"name": "added_tokens.json", "size": 707, "gitHash": "b54f9135e44c1e81047e8d05cb027af8bc039eed"},
    {"name": "chat_template.jinja", "size": 4040, "gitHash": "a18870ad4ba26ac6c43758fc506c1bb6ff206bb4"},
    {"name": "config.json", "size": 938, "gitHash": "ce8b8eccd1cdf6d8a30767f58e8ff858dd15eab5"},
    {"name": "generation_config.json", "size": 238, "gitHash": "432531a002c181a19de338313d2375e9d7494d7e"},
    {"name": "merges.txt", "size": 1671853, "gitHash": "31349551d90c7606f325fe0f11bbb8bd5fa0d7c7"},
    {"name": "model.safetensors", "size": 2263022417, "sha256": "2a73c6c248601ab904e035548abd8e6abb65ea27dcb5f342fb0a8910eb44173f"},
    {"name": "model.safetensors.index.json", "size": 63964, "gitHash": "4741a210f9920c2949ca73bbb2a7ce9583e7fd83"},
    {"name": "special_tokens_map.json", "size": 613, "gitHash": "ac23c0aaa2434523c494330aeb79c58395378103"},
    {"name": "tokenizer.json", "size": 11422654, "sha256": "aeb13307a71acd8fe81861d94ad54ab689df773318809eed3cbe794b4492dae4"},
    {"name": "tokenizer_config.json", "size": 5440, "gitHash": "474bbcd82077828bdec32b8dbc1826cdff2a792a"},
    {"name": "vocab.json", "size": 2776833, "gitHash": "4783fe10ac3adce15ac8f358ef5462739852c569"}
  ]
})";

// JSON numbers are doubles: byte counts above 2^53 cannot be exact.
constexpr qint64 largestExactSize = qint64(1) << 53;

[[noreturn]] void reject(const QString &fault)
{
    throw VelmoraError::engine(QStringLiteral("Invalid model manifest: ") + fault);
}

bool isRepositoryPart(const QString &part)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9._-]+$"));
    // The pattern also matches "." and "..", which would name the folder itself or climb out of
    // it, so both are refused separately. An empty part fails the pattern.
    return pattern.match(part).hasMatch() && part != QLatin1String(".") && part != QLatin1String("..");
}

bool isLowerHex(const QString &text, qsizetype length)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]*$"));
    // The pattern accepts any run of lower-case hex, even an empty one; the exact length is what
    // ties the text to a 40- or 64-digit hash. Upper-case digits fail.
    return text.size() == length && pattern.match(text).hasMatch();
}

// A relative path of plain parts: no "..", ".", empty or absolute parts, and
// only characters that stand for themselves in an address.
bool isPlainRelativePath(const QString &name)
{
    if (name.isEmpty())
        return false;
    // "a//b", "/a" and "a/" each give an empty part, and "a/../b" gives a ".." part; every one of
    // them fails isRepositoryPart.
    const QStringList parts = name.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (!isRepositoryPart(part))
            return false;
    }
    return true;
}

QString requiredString(const QJsonObject &object, const char *key, const QString &where)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        reject(where + QStringLiteral(": \"") + QLatin1String(key) + QStringLiteral("\" must be a string"));
    return value.toString();
}

std::optional<QString> optionalHash(const QJsonObject &object, const char *key, qsizetype length, const QString &where)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // Absent and null both mean "no hash of this kind". toJson writes null for a missing hash, so
    // its output decodes again.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString() || !isLowerHex(value.toString(), length))
        reject(where + QStringLiteral(": \"") + QLatin1String(key) + QStringLiteral("\" must be ")
               + QString::number(length) + QStringLiteral(" lower-case hex digits or null"));
    return value.toString();
}

ModelManifest::File decodeFile(const QJsonValue &value, qsizetype index)
{
    const QString where = QStringLiteral("file ") + QString::number(index + 1);
    if (!value.isObject())
        reject(where + QStringLiteral(" must be an object"));
    const QJsonObject object = value.toObject();
    ModelManifest::File file;
    file.name = requiredString(object, "name", where);
    if (!isPlainRelativePath(file.name))
        reject(where + QStringLiteral(": name \"") + file.name
               + QStringLiteral("\" must be a relative path of letters, digits, '.', '_' and '-' without '.' or '..' parts"));
    const QJsonValue size = object.value(QLatin1String("size"));
    // A value that is not a number reads as -1, but isDouble is tested as well, so a string such
    // as "5" also fails.
    const double sizeValue = size.toDouble(-1);
    // Examples: 2.5 fails the floor test, -1 fails the sign test, and 2^53 + 2 fails the upper
    // bound. This keeps the cast below exact.
    if (!size.isDouble() || sizeValue < 0 || sizeValue > double(largestExactSize) || std::floor(sizeValue) != sizeValue)
        reject(where + QStringLiteral(" (") + file.name + QStringLiteral("): \"size\" must be a whole number of bytes"));
    file.size = static_cast<qint64>(sizeValue);
    file.sha256 = optionalHash(object, "sha256", 64, where);
    file.gitHash = optionalHash(object, "gitHash", 40, where);
    // Without a hash the file could never verify: every download of it
    // would end as damaged.
    if (!file.sha256 && !file.gitHash)
        reject(where + QStringLiteral(" (") + file.name + QStringLiteral("): needs \"sha256\" or \"gitHash\""));
    return file;
}

} // namespace

const ModelManifest &ModelManifest::builtIn()
{
    // C++ initialises this static once, even when the first calls come concurrently, so the
    // embedded text is decoded at most once.
    static const ModelManifest manifest = [] {
        try {
            return fromJson(QByteArray(builtInManifestJson));
        } catch (const VelmoraError &error) {
            qFatal("the built-in model manifest does not decode: %s", error.what());
        }
    }();
    return manifest;
}

ModelManifest ModelManifest::fromJson(const QByteArray &json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        reject(QStringLiteral("not JSON (") + parseError.errorString() + QStringLiteral(" at offset ")
               + QString::number(parseError.offset) + QLatin1Char(')'));
    if (!document.isObject())
        reject(QStringLiteral("the top level must be an object"));
    const QJsonObject object = document.object();

    ModelManifest manifest;
    manifest.repository = requiredString(object, "repository", QStringLiteral("manifest"));
    const QStringList repositoryParts = manifest.repository.split(QLatin1Char('/'));
    // Exactly two parts are allowed, so "name" alone and "a/b/c" are refused along with bad
    // characters.
    if (repositoryParts.size() != 2 || !isRepositoryPart(repositoryParts[0]) || !isRepositoryPart(repositoryParts[1]))
        reject(QStringLiteral("repository \"") + manifest.repository
               + QStringLiteral("\" must be owner/name of letters, digits, '.', '_' and '-'"));
    manifest.revision = requiredString(object, "revision", QStringLiteral("manifest"));
    // Only a full 40-digit lower-case hex value passes, so a branch name or a short hash is
    // refused.
    if (!isLowerHex(manifest.revision, 40))
        reject(QStringLiteral("revision \"") + manifest.revision + QStringLiteral("\" must be 40 lower-case hex digits"));
    const QJsonValue files = object.value(QLatin1String("files"));
    if (!files.isArray())
        reject(QStringLiteral("\"files\" must be an array"));
    const QJsonArray fileArray = files.toArray();
    QSet<QString> names;
    qint64 total = 0;
    for (qsizetype index = 0; index < fileArray.size(); ++index) {
        const ModelManifest::File file = decodeFile(fileArray.at(index), index);
        // Each size is at most 2^53, so the sum cannot overflow before this.
        total += file.size;
        // Example: two files of 2^52 + 1 bytes each add up to 2^53 + 2 and are refused at the
        // second file.
        if (total > largestExactSize)
            reject(QStringLiteral("the sizes of files 1 to ") + QString::number(index + 1)
                   + QStringLiteral(" add up to more than 2^53 bytes"));
        // The marker's presence means "every file verified"; a file of that
        // name would overwrite it or be overwritten.
        if (file.name == QLatin1String(markerName))
            reject(QStringLiteral("file ") + QString::number(index + 1) + QStringLiteral(" is named \"")
                   + file.name + QStringLiteral("\", the name of the verification marker"));
        // Names are compared exactly as written, so "a.json" and "A.json" count as different
        // files.
        if (names.contains(file.name))
            reject(QStringLiteral("file ") + QString::number(index + 1) + QStringLiteral(" (") + file.name
                   + QStringLiteral(") is listed twice"));
        names.insert(file.name);
        manifest.files.append(file);
    }
    return manifest;
}

QByteArray ModelManifest::toJson() const
{
    QJsonArray fileArray;
    for (const File &file : files) {
        // The size goes out as a double. For any manifest fromJson produced, sizes and their total
        // stay at most 2^53, so the value is exact.
        QJsonObject object{{QStringLiteral("name"), file.name}, {QStringLiteral("size"), double(file.size)}};
        object.insert(QStringLiteral("sha256"), file.sha256 ? QJsonValue(*file.sha256) : QJsonValue());
        object.insert(QStringLiteral("gitHash"), file.gitHash ? QJsonValue(*file.gitHash) : QJsonValue());
        fileArray.append(object);
    }
    const QJsonObject object{
        {QStringLiteral("repository"), repository},
        {QStringLiteral("revision"), revision},
        {QStringLiteral("files"), fileArray},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

qint64 ModelManifest::totalSize() const
{
    qint64 total = 0;
    // No overflow check here; for any manifest fromJson produced, the sum is already known to be
    // at most 2^53.
    for (const File &file : files)
        total += file.size;
    return total;
}

// Everything after the first slash, so "owner/name" gives "name".
QString ModelManifest::repositoryName() const { return repository.section(QLatin1Char('/'), 1); }
