/*
 * Shared fixtures for the vocabulary tests: two entries and the exact bytes VocabularyFile::encode
 * must produce for them, plus a PrintTo that turns an entry into its id, source and update time in
 * googletest messages. Tests derive broken or altered files by replacing substrings of that text,
 * so editing the fixture changes what many tests check.
 */
#pragma once

#include "vocabulary/VocabularyEntry.h"

#include <QByteArray>
#include <QList>
#include <QTimeZone>

#include <ostream>

// Readable failure messages.
inline void PrintTo(const VocabularyEntry &entry, std::ostream *out)
{
    *out << entry.id.toString().toStdString() << " \"" << entry.source.toStdString() << "\" updated "
         << entry.updatedAt.toString(Qt::ISODateWithMs).toStdString();
}

// A small vocabulary, newest first, and its file in the exact written form.
namespace VocabularyFixtures {

// Parses ISO 8601 text, which in this header always carries a zone, and converts the result to
// UTC.
inline QDateTime utc(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

// takeOff has every optional field set and run has none. Together they cover both shapes an entry
// can take in the file. takeOff comes first because it was updated later, which matches the
// store's newest-first order.
inline QList<VocabularyEntry> twoEntries()
{
    VocabularyEntry takeOff;
    takeOff.id = QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    takeOff.source = QStringLiteral("take off");
    takeOff.translation = QStringLiteral("взлететь");
    takeOff.sourceLanguage = QStringLiteral("en");
    takeOff.targetLanguage = AppLanguage::russian;
    takeOff.context = QStringLiteral("The plane took off.");
    takeOff.meaning = QStringLiteral("Оторваться от земли.");
    takeOff.examples = {{QStringLiteral("The plane took off."), QStringLiteral("Самолёт взлетел.")}};
    takeOff.createdAt = utc("2024-05-01T10:00:00Z");
    takeOff.updatedAt = utc("2024-05-06T07:08:09Z");

    VocabularyEntry run;
    run.id = QUuid::fromString(QStringLiteral("9B2C7E46-3D1A-4E5F-8A6B-0C1D2E3F4A5B"));
    run.source = QStringLiteral("run");
    run.translation = QStringLiteral("laufen");
    run.sourceLanguage = QStringLiteral("en");
    run.targetLanguage = AppLanguage::german;
    run.createdAt = utc("2024-01-02T03:04:05Z");
    // run was never edited, so updatedAt equals createdAt.
    run.updatedAt = run.createdAt;
    return {takeOff, run};
}

// This is exactly the text encode writes. Keys are sorted alphabetically. An absent context or
// meaning is left out, while examples always appear, even as []. UUIDs are uppercase, dates are
// whole seconds with Z, and there is no final newline.
inline QByteArray twoEntriesFile()
{
    return R"({
  "entries" : [
    {
      "context" : "The plane took off.",
      "createdAt" : "2024-05-01T10:00:00Z",
      "examples" : [
        {
          "sentence" : "The plane took off.",
          "translation" : "Самолёт взлетел."
        }
      ],
      "id" : "6F9619FF-8B86-D011-B42D-00C04FC964FF",
      "meaning" : "Оторваться от земли.",
      "source" : "take off",
      "sourceLanguage" : "en",
      "targetLanguage" : "ru",
      "translation" : "взлететь",
      "updatedAt" : "2024-05-06T07:08:09Z"
    },
    {
      "createdAt" : "2024-01-02T03:04:05Z",
      "examples" : [],
      "id" : "9B2C7E46-3D1A-4E5F-8A6B-0C1D2E3F4A5B",
      "source" : "run",
      "sourceLanguage" : "en",
      "targetLanguage" : "de",
      "translation" : "laufen",
      "updatedAt" : "2024-01-02T03:04:05Z"
    }
  ],
  "version" : 1
})";
}

} // namespace VocabularyFixtures
