#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What an interrupted transfer needs to continue with a ranged request: the
// address it asked for, the server's validator for that representation (a
// strong ETag or else Last-Modified, sent back as If-Range), how many bytes
// the file held at least when the record was written, the file that holds
// them, and the representation's whole size when the server named it. Kept
// as JSON in the ".resume" file; the file's own length is the truth about
// what it holds, since a process that is killed never updates the record.
struct ResumeRecord {
    QString address;
    QString validator;
    qint64 bytesReceived = 0;
    QString bytesFile;
    std::optional<qint64> totalSize;

    QByteArray toJson() const;
    // Absent when the bytes are not a record of this form.
    static std::optional<ResumeRecord> fromJson(const QByteArray &json);

    friend bool operator==(const ResumeRecord &, const ResumeRecord &) = default;
};
