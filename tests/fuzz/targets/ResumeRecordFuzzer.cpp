#include "model/ResumeRecord.h"

#include <cstdlib>

// Any bytes either read as a resume record that survives a round trip and
// promises no more than its total, or are no record.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto record = ResumeRecord::fromJson(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!record)
        return 0;
    if (record->bytesReceived < 0 || record->validator.isEmpty()
        || (record->totalSize && *record->totalSize < record->bytesReceived))
        std::abort();
    if (ResumeRecord::fromJson(record->toJson()) != record)
        std::abort();
    return 0;
}
