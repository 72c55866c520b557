#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// How a download takes the server's answer: whether its body continues the
// bytes already held, replaces them, or is no file at all, and what a later
// ranged request needs (the validator and the whole size).
struct TransferAnswer {
    enum class Kind {
        errorStatus,   // not 2xx: no file
        whole,         // the body is the whole representation from its first byte
        continuation,  // the body continues exactly the bytes held
        mismatch,      // a 206 that does not continue the bytes held
    };

    // The answer's headers as they came.
    struct Headers {
        int status = 0;
        QByteArray contentRange;
        std::optional<qint64> contentLength;
        QByteArray etag;
        QByteArray lastModified;
    };

    Kind kind = Kind::errorStatus;
    // The representation's size, when the answer names it.
    std::optional<qint64> totalSize;
    // A strong ETag, else Last-Modified (If-Range needs a strong validator);
    // empty when the answer has neither.
    QString validator;

    // `held`: the bytes the request asked to continue after; none when the
    // request was not ranged.
    static TransferAnswer of(const Headers &headers, std::optional<qint64> held);
};
