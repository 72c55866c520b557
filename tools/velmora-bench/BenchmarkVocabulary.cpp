/*
 * Builds `count` synthetic vocabulary entries in memory, encodes them all at once with
 * VocabularyFile::encode, and writes the result to words.json in the given folder, returning that
 * path.
 */
#include "BenchmarkVocabulary.h"

#include "vocabulary/VocabularyFile.h"

#include <QFile>

QString BenchmarkVocabulary::write(const QTemporaryDir &folder, int count)
{
    QList<VocabularyEntry> entries;
    entries.reserve(count);
    // A fixed base time keeps the stamps the same from run to run; each entry adds its index in
    // seconds, so its stamps are distinct and rise with the index.
    const QDateTime time = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    for (int index = 0; index < count; ++index) {
        const QString number = QString::number(index);
        VocabularyEntry entry;
        entry.id = QUuid::createUuid();
        // Indices 0, 7, 14 and so on get the long source, the rest the short one.
        entry.source = index % 7 == 0
            ? QStringLiteral("a rather long expression number %1 that takes more than one line").arg(number)
            : QStringLiteral("expression ") + number;
        entry.translation = QStringLiteral("выражение ") + number;
        entry.sourceLanguage = QStringLiteral("en");
        entry.targetLanguage = AppLanguage::russian;
        entry.context = QStringLiteral("She used expression %1 in a sentence about her long day at work.").arg(number);
        entry.meaning = QStringLiteral("Значение выражения %1 в этом предложении.").arg(number);
        for (int example = 0; example < 3; ++example)
            entry.examples.append({QStringLiteral("Example %1 of expression %2.").arg(example).arg(number),
                                   QStringLiteral("Пример %1 выражения %2.").arg(example).arg(number)});
        entry.createdAt = entry.updatedAt = time.addSecs(index);
        entries.append(entry);
    }
    const QString path = folder.path() + QStringLiteral("/words.json");
    QFile file(path);
    // Either a failed open or a write error (-1) ends the program through qFatal, so callers never
    // receive a path to a file that was not written.
    if (!file.open(QIODevice::WriteOnly) || file.write(VocabularyFile::encode(entries)) < 0)
        qFatal("cannot write the benchmark vocabulary");
    return path;
}
