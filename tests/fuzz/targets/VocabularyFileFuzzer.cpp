#include "vocabulary/VocabularyFile.h"

#include <cstdint>
#include <cstdlib>

// Any bytes either read as a vocabulary or are refused; what is read writes
// back as a file that reads again to the same entries, apart from the
// fractions of seconds the writer drops.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto entries = VocabularyFile::decode(bytes);
    if (!entries)
        return 0;
    const auto again = VocabularyFile::decode(VocabularyFile::encode(*entries));
    if (!again || again->size() != entries->size())
        std::abort();
    for (qsizetype i = 0; i < entries->size(); ++i) {
        VocabularyEntry expected = (*entries)[i];
        for (QDateTime *time : {&expected.createdAt, &expected.updatedAt})
            time->setTime(QTime(time->time().hour(), time->time().minute(), time->time().second()));
        if (!(again->at(i) == expected))
            std::abort();
    }
    return 0;
}
