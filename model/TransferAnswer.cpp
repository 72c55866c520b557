#include "TransferAnswer.h"

#include <QRegularExpression>

namespace {

struct ContentRange {
    qint64 first = 0;
    qint64 last = 0;
    std::optional<qint64> total;
};

// "bytes first-last/length" or "bytes first-last/*", with first <= last < length.
std::optional<ContentRange> contentRangeOf(const QByteArray &header)
{
    static const QRegularExpression pattern(QStringLiteral("^bytes\\s+(\\d{1,18})-(\\d{1,18})/(\\d{1,18}|\\*)$"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(header.trimmed()));
    if (!match.hasMatch())
        return std::nullopt;
    ContentRange range{match.captured(1).toLongLong(), match.captured(2).toLongLong(), std::nullopt};
    if (match.captured(3) != QLatin1String("*"))
        range.total = match.captured(3).toLongLong();
    if (range.last < range.first || (range.total && range.last >= *range.total))
        return std::nullopt;
    return range;
}

QString validatorOf(const QByteArray &etag, const QByteArray &lastModified)
{
    const QByteArray strongTag = etag.trimmed();
    if (!strongTag.isEmpty() && !strongTag.startsWith("W/"))
        return QString::fromLatin1(strongTag);
    return QString::fromLatin1(lastModified.trimmed());
}

} // namespace

TransferAnswer TransferAnswer::of(const Headers &headers, std::optional<qint64> held)
{
    TransferAnswer answer;
    if (headers.status < 200 || headers.status > 299)
        return answer;
    answer.validator = validatorOf(headers.etag, headers.lastModified);
    if (headers.status != 206) {
        // A whole answer to a ranged request (the file changed, or the
        // server ignores ranges) starts over from the first byte.
        answer.kind = Kind::whole;
        if (headers.contentLength && *headers.contentLength >= 0)
            answer.totalSize = headers.contentLength;
        return answer;
    }
    // Only a continuation of exactly the bytes we hold is usable.
    const std::optional<ContentRange> range = contentRangeOf(headers.contentRange);
    if (!held || !range || range->first != *held) {
        answer.kind = Kind::mismatch;
        return answer;
    }
    answer.kind = Kind::continuation;
    answer.totalSize = range->total;
    return answer;
}
