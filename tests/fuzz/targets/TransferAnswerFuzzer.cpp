#include "model/TransferAnswer.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

// Any status and headers give one decision: only a 206 whose range starts
// exactly at the bytes held continues them, a named total is larger than what
// a continuation already holds, and If-Range gets a strong validator first.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    TransferAnswer::Headers headers;
    headers.status = input.ConsumeBool() ? input.ConsumeIntegralInRange(199, 207) : input.ConsumeIntegral<int>();
    if (input.ConsumeBool())
        headers.contentLength = input.ConsumeIntegral<qint64>();
    std::optional<qint64> held;
    if (input.ConsumeBool())
        held = input.ConsumeIntegralInRange<qint64>(0, qint64(1) << 40);
    const auto header = [&input] {
        const std::string text = input.ConsumeRandomLengthString(80);
        return QByteArray(text.data(), qsizetype(text.size()));
    };
    headers.etag = header();
    headers.lastModified = header();
    headers.contentRange = header();

    const TransferAnswer answer = TransferAnswer::of(headers, held);
    const bool success = headers.status >= 200 && headers.status <= 299;
    switch (answer.kind) {
    case TransferAnswer::Kind::errorStatus:
        if (success)
            std::abort();
        break;
    case TransferAnswer::Kind::whole:
        if (!success || headers.status == 206 || (answer.totalSize && *answer.totalSize < 0))
            std::abort();
        break;
    case TransferAnswer::Kind::continuation:
        if (headers.status != 206 || !held || (answer.totalSize && *answer.totalSize <= *held))
            std::abort();
        break;
    case TransferAnswer::Kind::mismatch:
        if (headers.status != 206)
            std::abort();
        break;
    }
    // The validator sent back as If-Range: a strong ETag, else Last-Modified.
    const QByteArray etag = headers.etag.trimmed();
    const QString expected = !etag.isEmpty() && !etag.startsWith("W/") ? QString::fromLatin1(etag)
                                                                       : QString::fromLatin1(headers.lastModified.trimmed());
    if (answer.kind != TransferAnswer::Kind::errorStatus && answer.kind != TransferAnswer::Kind::mismatch
        && answer.validator != expected)
        std::abort();
    return 0;
}
