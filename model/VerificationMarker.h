#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

// The marker "verified-revision": the revision whose files were all hashed
// and found right, on its first line, then one line per file with what the
// file system said about it just after: "<size> <mtime ns> <ctime ns>
// <inode> <name>". A file whose stamp is still the same was not written
// since; any difference (a program writing into it, a copy put in its place)
// makes it be hashed again before it is used. A change of contents always
// moves the ctime, which no program can set back.
struct VerificationMarker {
    struct Stamp {
        qint64 size = 0;
        qint64 modified = 0;  // nanoseconds since the epoch
        qint64 changed = 0;   // nanoseconds since the epoch
        quint64 inode = 0;

        // The stamp of the regular file at `path` (following links), or
        // none when there is none.
        static std::optional<Stamp> of(const QString &path);

        friend bool operator==(const Stamp &, const Stamp &) = default;
    };

    QString revision;
    QHash<QString, Stamp> stamps;  // by file name
    // The marker file's own change time. File times advance in ticks of a
    // few milliseconds, so a write in the tick that a stamp was taken in may
    // leave the stamp as it was: a stamp not older than the marker vouches
    // for nothing.
    qint64 written = 0;

    // The marker file at `path`; none when there is none or it is no marker.
    // A marker of an earlier version (the revision alone) reads with no
    // stamps.
    static std::optional<VerificationMarker> read(const QString &path);
    static std::optional<VerificationMarker> fromBytes(const QByteArray &bytes, qint64 written);
    QByteArray toBytes() const;
    // Whether a marker written at `written` can vouch for every stamp.
    bool isNewerThanItsStamps(qint64 written) const;

    // The file `name` in `directory` still has the stamp recorded for it.
    bool vouchesFor(const QString &directory, const QString &name) const;
};
