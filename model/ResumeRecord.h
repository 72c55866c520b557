#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What an interrupted transfer needs to continue with a ranged request: the
// address it asked for, the server's validator for that representation (a
// strong ETag or else Last-Modified, sent back as If-Range), how many bytes
// are held, and the file that holds them. Kept as JSON in the ".resume" file.
struct ResumeRecord {
    QString address;
    QString validator;
    qint64 bytesReceived = 0;
    QString bytesFile;

    QByteArray toJson() const;
    // Absent when the bytes are not a record of this form.
    static std::optional<ResumeRecord> fromJson(const QByteArray &json);

    friend bool operator==(const ResumeRecord &, const ResumeRecord &) = default;
};
