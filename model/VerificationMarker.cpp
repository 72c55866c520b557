/*
 * Reads, writes and checks the verified-revision marker. read stats the marker, reads its bytes
 * and passes the marker's own ctime to fromBytes as its written time; any failure gives no marker.
 * vouchesFor trusts a file only when its recorded stamp predates the marker's write and the file's
 * current stat matches the recording in all four fields.
 */
#include "VerificationMarker.h"

#include "platform/FileError.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QList>

#include <algorithm>

#include <sys/stat.h>

namespace {

// For example 2 s and 5 ns give 2000000005.
qint64 nanoseconds(const timespec &time) { return qint64(time.tv_sec) * 1000000000 + time.tv_nsec; }

std::optional<qint64> number(const QByteArray &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

std::optional<VerificationMarker::Stamp> VerificationMarker::Stamp::of(const QString &path)
{
    struct stat status {};
    // stat follows links; anything that is not a regular file, such as a directory, has no stamp.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return Stamp{qint64(status.st_size), nanoseconds(status.st_mtim), nanoseconds(status.st_ctim),
                 quint64(status.st_ino)};
}

std::optional<VerificationMarker> VerificationMarker::read(const QString &path)
{
    try {
        const std::optional<Stamp> stamp = Stamp::of(path);
        if (!stamp)
            return std::nullopt;
        // The ctime comes from the stat taken before the read and becomes the marker's written
        // time.
        return fromBytes(RegularFile::read(path), stamp->changed);
    } catch (const FileError &) {
        return std::nullopt;
    }
}

std::optional<VerificationMarker> VerificationMarker::fromBytes(const QByteArray &bytes, qint64 written)
{
    // split always yields at least one element, so first() is defined. An empty file reads as an
    // empty revision with no stamps.
    const QList<QByteArray> lines = bytes.split('\n');
    VerificationMarker marker;
    marker.written = written;
    marker.revision = QString::fromUtf8(lines.first());
    for (qsizetype index = 1; index < lines.size(); ++index) {
        // The newline that toBytes ends with leaves a final empty element, which is skipped. An
        // empty line anywhere else fails the five-field test.
        if (lines[index].isEmpty() && index == lines.size() - 1)
            break;
        // Fields are split on single spaces, so a line whose name contains a space has more than
        // five fields and rejects the marker.
        const QList<QByteArray> fields = lines[index].split(' ');
        if (fields.size() != 5)
            return std::nullopt;
        const std::optional<qint64> size = number(fields[0]), modified = number(fields[1]),
                                    changed = number(fields[2]), inode = number(fields[3]);
        if (!size || !modified || !changed || !inode || fields[4].isEmpty())
            return std::nullopt;
        // When a name repeats, the later line replaces the earlier one.
        marker.stamps.insert(QString::fromUtf8(fields[4]), Stamp{*size, *modified, *changed, quint64(*inode)});
    }
    return marker;
}

QByteArray VerificationMarker::toBytes() const
{
    QByteArray bytes = revision.toUtf8() + '\n';
    QStringList names = stamps.keys();
    // QHash order is unspecified; sorting makes equal markers give equal bytes.
    std::sort(names.begin(), names.end());
    for (const QString &name : names) {
        const Stamp &stamp = stamps[name];
        bytes += QByteArray::number(stamp.size) + ' ' + QByteArray::number(stamp.modified) + ' '
            + QByteArray::number(stamp.changed) + ' ' + QByteArray::number(stamp.inode) + ' ' + name.toUtf8() + '\n';
    }
    return bytes;
}

bool VerificationMarker::isNewerThanItsStamps(qint64 writtenAt) const
{
    // With no stamps the answer is true.
    return std::all_of(stamps.cbegin(), stamps.cend(), [writtenAt](const Stamp &stamp) {
        return stamp.changed < writtenAt;
    });
}

bool VerificationMarker::vouchesFor(const QString &directory, const QString &name) const
{
    const auto recorded = stamps.constFind(name);
    // The strict comparison refuses a stamp taken in the same time tick as the marker's write.
    return recorded != stamps.constEnd() && recorded->changed < written
        && Stamp::of(directory + QLatin1Char('/') + name) == *recorded;
}
