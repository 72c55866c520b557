/*
 * Tests the JSON form of a vocabulary. Encoding must reproduce the fixture byte for byte. Decoding
 * accepts any layout, unknown keys, nulls and other date forms, but returns no value for any file
 * in the rejection table, which runs as one parameterized test per case. A last test checks how
 * decoding handles two entries with the same key and two with the same id.
 */
#include "vocabulary/VocabularyFile.h"

#include "tests/CaseName.h"
#include "tests/vocabulary/VocabularyFixtures.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace VocabularyFixtures;

TEST(VocabularyFile, WritesTheExactLayout)
{
    EXPECT_EQ(VocabularyFile::encode(twoEntries()), twoEntriesFile());
    // The empty case shows the exact layout: keys in alphabetical order, two-space indent, " : "
    // between key and value, and no final newline.
    EXPECT_EQ(VocabularyFile::encode({}), QByteArray("{\n  \"entries\" : [],\n  \"version\" : 1\n}"));
}

TEST(VocabularyFile, ReadsWhatItWrites)
{
    EXPECT_EQ(VocabularyFile::decode(twoEntriesFile()), twoEntries());
}

TEST(VocabularyFile, DropsFractionsOfSecondsWhenWriting)
{
    QList<VocabularyEntry> entries = twoEntries();
    // Adding 999 ms must not change the bytes, because dates are written to whole seconds.
    entries[0].updatedAt = entries[0].updatedAt.addMSecs(999);
    EXPECT_EQ(VocabularyFile::encode(entries), twoEntriesFile());
}

TEST(VocabularyFile, EscapesControlCharactersAndQuotes)
{
    QList<VocabularyEntry> entries = twoEntries();
    entries[1].source = QString::fromUtf8("say \"hi\"\\\n\t\x01 / 😀");
    const QByteArray bytes = VocabularyFile::encode(entries);
    EXPECT_TRUE(bytes.contains(QByteArray(R"("source" : "say \"hi\"\\\n\t\u0001 / )") + "\xF0\x9F\x98\x80\""));
    EXPECT_EQ(VocabularyFile::decode(bytes), entries);
}

TEST(VocabularyFile, AcceptsAnyLayoutUnknownKeysNullsAndOtherDateForms)
{
    // One compact line holds several tolerated forms at once: unknown keys at the top level, in an
    // example and in the entry; version written as 1.0; null context and meaning; a lowercase
    // UUID; a date with milliseconds; and a date with a +03:00 offset.
    const QByteArray compact = R"({"future":true,"version":1.0,"entries":[{"id":"0f8fad5b-d9cb-469f-a165-70867728950e",)"
                               R"("source":"run","translation":"бежать","sourceLanguage":"en","targetLanguage":"ru",)"
                               R"("context":null,"meaning":null,"examples":[{"sentence":"I run.","translation":"Я бегу.","x":1}],)"
                               R"("createdAt":"2024-03-01T12:00:00.250Z","updatedAt":"2024-03-01T15:00:00+03:00","tag":[]}]})";
    const auto entries = VocabularyFile::decode(compact);
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 1);
    const VocabularyEntry &entry = entries->first();
    // The lowercase id in the file equals the uppercase parse, since UUID comparison does not
    // depend on letter case.
    EXPECT_EQ(entry.id, QUuid::fromString(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E")));
    EXPECT_EQ(entry.context, std::nullopt);
    EXPECT_EQ(entry.meaning, std::nullopt);
    EXPECT_EQ(entry.examples, (QList<UsageExample>{{"I run.", QString::fromUtf8("Я бегу.")}}));
    // Milliseconds in the file are kept when reading, even though writing drops them.
    EXPECT_EQ(entry.createdAt, QDateTime(QDate(2024, 3, 1), QTime(12, 0, 0, 250), Qt::UTC));
    // 15:00 at +03:00 reads as 12:00 UTC.
    EXPECT_EQ(entry.updatedAt, QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC));
}

namespace {

// One rejection case: a readable name and the bytes that must not decode.
struct RejectedFile {
    const char *name;
    QByteArray bytes;
};

// Makes googletest print only the case name for a failing parameter, instead of dumping its bytes.
void PrintTo(const RejectedFile &c, std::ostream *out) { *out << c.name; }

// Each breaks one rule, most as a small change of the two-entry fixture.
std::vector<RejectedFile> rejectedFiles()
{
    const QByteArray good = twoEntriesFile();
    // Builds a case by replacing one text in the good file. If the fixture no longer contains that
    // text, it throws during test registration, rather than quietly testing the unchanged file,
    // which would decode fine.
    const auto replaced = [&](const char *from, const char *to) {
        QByteArray bytes = good;
        if (!bytes.contains(from))
            throw std::logic_error(std::string("the fixture has no ") + from);
        return bytes.replace(from, to);
    };
    // Some edits take the comma before a key as well, so the result is still valid JSON and only
    // the rule under test breaks. "Самолёт взлетел." occurs only in the example, so that edit
    // removes the example's translation. The two year cases use local times whose offset carries
    // them past the four-digit year range once converted to UTC.
    return {
        {"empty file", ""},
        {"not JSON", "version 1"},
        {"truncated", good.left(good.size() / 2)},
        {"an array", "[]"},
        {"version 2", replaced("\"version\" : 1", "\"version\" : 2")},
        {"version as text", replaced("\"version\" : 1", "\"version\" : \"1\"")},
        {"version missing", replaced(",\n  \"version\" : 1", "")},
        {"entries missing", "{\"version\" : 1}"},
        {"entries not an array", "{\"version\" : 1, \"entries\" : {}}"},
        {"blank translation", replaced("\"translation\" : \"laufen\"", "\"translation\" : \" \\n\"")},
        {"blank source", replaced("\"source\" : \"run\"", "\"source\" : \"\"")},
        {"examples missing", replaced("\"examples\" : [],\n", "")},
        {"example without translation", replaced("\"translation\" : \"Самолёт взлетел.\"", "\"t\" : \"\"")},
        {"unknown target language", replaced("\"targetLanguage\" : \"de\"", "\"targetLanguage\" : \"DE\"")},
        {"id missing", replaced("\"id\" : \"9B2C7E46-3D1A-4E5F-8A6B-0C1D2E3F4A5B\",", "")},
        {"id in braces", replaced("\"9B2C7E46-3D1A-4E5F-8A6B-0C1D2E3F4A5B\"", "\"{9B2C7E46-3D1A-4E5F-8A6B-0C1D2E3F4A5B}\"")},
        {"id not a UUID", replaced("9B2C7E46-3D1A-4E5F-8A6B-0C1D2E3F4A5B", "9B2C7E46-3D1A-4E5F-8A6B-0C1D2E3F4A5G")},
        {"context a number", replaced("\"context\" : \"The plane took off.\"", "\"context\" : 5")},
        {"date without zone", replaced("2024-05-06T07:08:09Z", "2024-05-06T07:08:09")},
        {"date only", replaced("2024-05-06T07:08:09Z", "2024-05-06")},
        {"impossible date", replaced("2024-05-06T07:08:09Z", "2024-02-30T07:08:09Z")},
        {"year 10000 in UTC", replaced("2024-05-06T07:08:09Z", "9999-12-31T23:59:59-01:00")},
        {"year 0 in UTC", replaced("2024-05-06T07:08:09Z", "0001-01-01T00:59:59+01:00")},
        {"updatedAt missing", replaced(",\n      \"updatedAt\" : \"2024-01-02T03:04:05Z\"", "")},
        {"sourceLanguage null", replaced("\"sourceLanguage\" : \"en\",\n      \"targetLanguage\" : \"ru\"",
                                         "\"sourceLanguage\" : null,\n      \"targetLanguage\" : \"ru\"")},
        {"an entry that is no object", "{\"version\" : 1, \"entries\" : [1]}"},
        {"invalid UTF-8", replaced("run", "r\xFFn")},
        {"unpaired surrogate escape", replaced("\"meaning\" : \"", "\"meaning\" : \"\\ud800")},
    };
}

// The writer checks nothing, so it can write the same expression twice.
TEST(VocabularyFile, EntriesOfOneKeyReadAsOneAndSharedIdentifiersAsTwo)
{
    // The second entry is given the same key as the first by changing only spacing, case and the
    // case of the source language, while keeping its older id and dates.
    QList<VocabularyEntry> sameKey = twoEntries();
    sameKey[1].source = QStringLiteral(" Take\u00A0 OFF");
    sameKey[1].sourceLanguage = QStringLiteral("EN");
    sameKey[1].targetLanguage = sameKey[0].targetLanguage;
    sameKey[1].context = sameKey[0].context;
    const auto merged = VocabularyFile::decode(VocabularyFile::encode(sameKey));
    ASSERT_TRUE(merged);
    ASSERT_EQ(merged->size(), 1);
    // The expected result keeps the older entry's id, createdAt, source language, target language
    // and context. It takes source, translation, meaning, examples and updatedAt from the newer
    // one.
    VocabularyEntry expected = sameKey[1];  // the older, updated by the newer as a save would
    expected.source = sameKey[0].source;
    expected.translation = sameKey[0].translation;
    expected.meaning = sameKey[0].meaning;
    expected.examples = sameKey[0].examples;
    expected.updatedAt = sameKey[0].updatedAt;
    EXPECT_EQ(merged->first(), expected);

    // Two entries with different keys but one id are both kept: the second is given another id.
    QList<VocabularyEntry> sameID = twoEntries();
    sameID[1].id = sameID[0].id;
    const auto both = VocabularyFile::decode(VocabularyFile::encode(sameID));
    ASSERT_TRUE(both);
    ASSERT_EQ(both->size(), 2);
    EXPECT_EQ(both->first(), sameID[0]);
    EXPECT_NE((*both)[1].id, sameID[0].id);
    // Decoding the same bytes twice must give the same replacement id, so the id is stable across
    // readings.
    EXPECT_EQ(VocabularyFile::decode(VocabularyFile::encode(sameID)), both) << "the same identifier at every reading";
}

// Parameterized fixture over the rejection table.
class VocabularyFileRejects : public testing::TestWithParam<RejectedFile> {};

} // namespace

TEST_P(VocabularyFileRejects, AFileTheStoreMustNotLoad)
{
    EXPECT_FALSE(VocabularyFile::decode(GetParam().bytes).has_value());
}

// Each test is named after its case, passed through caseName, so the runner's output says which
// rule failed.
INSTANTIATE_TEST_SUITE_P(Files, VocabularyFileRejects, testing::ValuesIn(rejectedFiles()),
                         [](const testing::TestParamInfo<RejectedFile> &info) { return caseName(info.param.name); });
