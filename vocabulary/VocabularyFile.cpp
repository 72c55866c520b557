/*
 * Reads and writes the vocabulary JSON file. decode parses the document, requires version 1 and an
 * entries array, and decodes each entry through helpers that throw Malformed; any such throw, or a
 * blank source or translation, rejects the whole file as nullopt. Entries with equal keys are
 * merged into one, and colliding ids are then made distinct. encode builds one object per entry
 * and writes it with its own serializer: keys sorted, two-space indent, " : " between key and
 * value, so the same entries always give the same bytes.
 */
#include "VocabularyFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace VocabularyFile {

namespace {

// Thrown inside the reader for any field that does not decode.
struct Malformed {};

// A "\ud800" escape without its pair decodes to text that has no UTF-8 form;
// the writer would silently replace it.
QString text(const QJsonValue &value)
{
    const QString text = value.toString();
    // An unpaired surrogate fails this check, and the whole file is rejected.
    if (!text.isValidUtf16())
        throw Malformed{};
    return text;
}

QString requiredString(const QJsonObject &object, const QString &key)
{
    // A missing key yields an undefined value, which is not a string and so is rejected; an empty
    // string passes here.
    const QJsonValue value = object.value(key);
    if (!value.isString())
        throw Malformed{};
    return text(value);
}

// A missing key and null both mean absent.
std::optional<QString> optionalString(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw Malformed{};
    return text(value);
}

QUuid identifier(const QString &text)
{
    // Requires the bare 8-4-4-4-12 hex form, in either letter case; braces or other forms accepted
    // by fromString are refused.
    static const QRegularExpression canonical(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!canonical.match(text).hasMatch())
        throw Malformed{};
    return QUuid::fromString(text);
}

// Internet date-times; fractions of seconds and offsets are accepted too,
// although the writer never produces them.
QDateTime dateTime(const QString &text)
{
    // Seconds are required, with up to three fraction digits and either Z or a ±hh:mm offset.
    static const QRegularExpression internet(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d{1,3})?(Z|[+-]\\d{2}:\\d{2})$"));
    if (!internet.match(text).hasMatch())
        throw Malformed{};
    // Converting to UTC lets merged and decode compare times from different offsets directly.
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs).toUTC();
    // An offset can carry a time past the years the written form holds; such
    // a file would not read back after the next save.
    if (!parsed.isValid() || parsed.date().year() < 1 || parsed.date().year() > 9999)
        throw Malformed{};
    return parsed;
}

UsageExample example(const QJsonValue &value)
{
    if (!value.isObject())
        throw Malformed{};
    const QJsonObject object = value.toObject();
    return UsageExample{requiredString(object, QStringLiteral("sentence")),
                        requiredString(object, QStringLiteral("translation"))};
}

VocabularyEntry entry(const QJsonValue &value)
{
    if (!value.isObject())
        throw Malformed{};
    const QJsonObject object = value.toObject();
    VocabularyEntry entry;
    entry.id = identifier(requiredString(object, QStringLiteral("id")));
    entry.source = requiredString(object, QStringLiteral("source"));
    entry.translation = requiredString(object, QStringLiteral("translation"));
    entry.sourceLanguage = requiredString(object, QStringLiteral("sourceLanguage"));
    // An unknown raw value gives an empty optional and rejects the file.
    const auto target = AppLanguage::fromRawValue(requiredString(object, QStringLiteral("targetLanguage")));
    if (!target)
        throw Malformed{};
    entry.targetLanguage = *target;
    entry.context = optionalString(object, QStringLiteral("context"));
    entry.meaning = optionalString(object, QStringLiteral("meaning"));
    // Examples must be an array, though it may be empty.
    const QJsonValue examples = object.value(QStringLiteral("examples"));
    if (!examples.isArray())
        throw Malformed{};
    for (const QJsonValue &item : examples.toArray())
        entry.examples.append(example(item));
    entry.createdAt = dateTime(requiredString(object, QStringLiteral("createdAt")));
    entry.updatedAt = dateTime(requiredString(object, QStringLiteral("updatedAt")));
    return entry;
}

bool isBlank(const QString &text) { return text.trimmed().isEmpty(); }

// `older` updated by `newer` as the store saves an entry of an existing key:
// the newer texts, its meaning and examples where it has them, the older
// identity and creation.
VocabularyEntry merged(const VocabularyEntry &older, const VocabularyEntry &newer)
{
    VocabularyEntry entry = older;
    entry.source = newer.source;
    entry.translation = newer.translation;
    entry.context = newer.context;
    entry.updatedAt = newer.updatedAt;
    // An absent meaning or empty examples in newer keep older's, while context always comes from
    // newer; its normalized form is part of the key, so both agree anyway.
    if (newer.meaning)
        entry.meaning = newer.meaning;
    if (!newer.examples.isEmpty())
        entry.examples = newer.examples;
    // The earlier creation time is kept, whichever side it comes from.
    entry.createdAt = std::min(older.createdAt, newer.createdAt);
    return entry;
}

void appendString(QByteArray &out, const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    escaped.append(QLatin1Char('"'));
    for (QChar character : text) {
        switch (character.unicode()) {
        case u'"': escaped.append(QLatin1String("\\\"")); break;
        case u'\\': escaped.append(QLatin1String("\\\\")); break;
        case u'\b': escaped.append(QLatin1String("\\b")); break;
        case u'\f': escaped.append(QLatin1String("\\f")); break;
        case u'\n': escaped.append(QLatin1String("\\n")); break;
        case u'\r': escaped.append(QLatin1String("\\r")); break;
        case u'\t': escaped.append(QLatin1String("\\t")); break;
        default:
            if (character.unicode() < 0x20)
                escaped.append(QStringLiteral("\\u%1").arg(int(character.unicode()), 4, 16, QLatin1Char('0')));
            else
                escaped.append(character);
        }
    }
    escaped.append(QLatin1Char('"'));
    out.append(escaped.toUtf8());
}

// Declared ahead because objects and arrays recurse through it.
void appendValue(QByteArray &out, const QJsonValue &value, int depth);

void appendNewline(QByteArray &out, int depth)
{
    out.append('\n');
    out.append(QByteArray(2 * depth, ' '));
}

void appendValue(QByteArray &out, const QJsonValue &value, int depth)
{
    switch (value.type()) {
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        if (object.isEmpty()) {
            out.append("{}");
            return;
        }
        out.append('{');
        // Sorted keys make the output independent of QJsonObject's iteration order.
        QStringList keys = object.keys();
        keys.sort();
        for (qsizetype i = 0; i < keys.size(); ++i) {
            appendNewline(out, depth + 1);
            appendString(out, keys[i]);
            out.append(" : ");
            appendValue(out, object.value(keys[i]), depth + 1);
            if (i + 1 < keys.size())
                out.append(',');
        }
        appendNewline(out, depth);
        out.append('}');
        return;
    }
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        if (array.isEmpty()) {
            out.append("[]");
            return;
        }
        out.append('[');
        for (qsizetype i = 0; i < array.size(); ++i) {
            appendNewline(out, depth + 1);
            appendValue(out, array[i], depth + 1);
            if (i + 1 < array.size())
                out.append(',');
        }
        appendNewline(out, depth);
        out.append(']');
        return;
    }
    case QJsonValue::String:
        appendString(out, value.toString());
        return;
    case QJsonValue::Double:
        // Written as an integer, since the only number in the file is the version.
        out.append(QByteArray::number(value.toInteger()));
        return;
    default:
        // The file holds only objects, arrays, strings and the version.
        Q_UNREACHABLE();
    }
}

QString internetDateTime(const QDateTime &time)
{
    // ISODate writes UTC as "Z" and leaves out the milliseconds.
    return time.toUTC().toString(Qt::ISODate);
}

QJsonObject entryObject(const VocabularyEntry &entry)
{
    QJsonArray examples;
    for (const UsageExample &example : entry.examples)
        examples.append(example.toJson());
    // The id is written in upper case without braces, which identifier reads back; context and
    // meaning are left out when absent, and optionalString reads them back as nullopt.
    QJsonObject object{
        {QStringLiteral("id"), entry.id.toString(QUuid::WithoutBraces).toUpper()},
        {QStringLiteral("source"), entry.source},
        {QStringLiteral("translation"), entry.translation},
        {QStringLiteral("sourceLanguage"), entry.sourceLanguage},
        {QStringLiteral("targetLanguage"), entry.targetLanguage.rawValue()},
        {QStringLiteral("examples"), examples},
        {QStringLiteral("createdAt"), internetDateTime(entry.createdAt)},
        {QStringLiteral("updatedAt"), internetDateTime(entry.updatedAt)},
    };
    if (entry.context)
        object.insert(QStringLiteral("context"), *entry.context);
    if (entry.meaning)
        object.insert(QStringLiteral("meaning"), *entry.meaning);
    return object;
}

} // namespace

std::optional<QList<VocabularyEntry>> decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    const QJsonValue version = root.value(QStringLiteral("version"));
    // The version must be the JSON number 1; the string "1" or the number 2 is rejected.
    if (!version.isDouble() || version.toDouble() != 1.0)
        return std::nullopt;
    const QJsonValue items = root.value(QStringLiteral("entries"));
    if (!items.isArray())
        return std::nullopt;

    QList<VocabularyEntry> entries;
    QHash<VocabularyEntry::Key, qsizetype> positions;
    try {
        for (const QJsonValue &item : items.toArray()) {
            VocabularyEntry decoded = entry(item);
            // A blank source or translation rejects the whole file instead of skipping the entry.
            if (isBlank(decoded.source) || isBlank(decoded.translation))
                return std::nullopt;
            const VocabularyEntry::Key key = decoded.key();
            const auto earlier = positions.constFind(key);
            if (earlier == positions.constEnd()) {
                // Maps each key to its first entry's index, so a merged entry keeps the position
                // of its first occurrence.
                positions.insert(key, entries.size());
                entries.append(std::move(decoded));
                continue;
            }
            // The same expression twice (a merge of two copies of the file,
            // an edit by hand): one entry, as saving it again would make.
            VocabularyEntry &kept = entries[*earlier];
            // Whichever side has the earlier updatedAt is passed as older and gives the id and
            // creation time. Example: kept updated at t2 and decoded at t1 < t2 gives decoded's id
            // with kept's texts; on equal times kept is the older.
            kept = decoded.updatedAt < kept.updatedAt ? merged(decoded, kept) : merged(kept, decoded);
        }
    } catch (const Malformed &) {
        return std::nullopt;
    }
    // Two expressions under one identifier: the later gets an identifier of
    // its own, derived from both so that a second reading gives the same.
    QSet<QUuid> ids;
    for (VocabularyEntry &entry : entries) {
        // The derived id is checked again, so a chain of collisions ends on a free one; earlier
        // entries in the list keep their ids.
        while (ids.contains(entry.id))
            entry.id = QUuid::createUuidV5(entry.id, entry.source);
        ids.insert(entry.id);
    }
    return entries;
}

QByteArray encode(const QList<VocabularyEntry> &entries)
{
    QJsonArray items;
    for (const VocabularyEntry &entry : entries)
        items.append(entryObject(entry));
    const QJsonObject root{{QStringLiteral("version"), 1}, {QStringLiteral("entries"), items}};
    QByteArray out;
    // Written from depth 0, with no trailing newline after the closing brace.
    appendValue(out, root, 0);
    return out;
}

} // namespace VocabularyFile
