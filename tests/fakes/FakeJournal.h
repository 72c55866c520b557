#pragma once

#include <QString>
#include <QStringList>

// What the fakes were asked to do, in order ("clipboard marker",
// "press Edit/Copy", "post paste", …), so tests can assert sequences.
struct FakeJournal {
    QStringList entries;
    void record(const QString &entry) { entries.append(entry); }
    bool contains(const QString &entry) const { return entries.contains(entry); }
    qsizetype count(const QString &entry) const { return entries.count(entry); }
};
