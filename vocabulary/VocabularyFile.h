#pragma once

#include "vocabulary/VocabularyEntry.h"

#include <QByteArray>
#include <QList>

#include <optional>

// The vocabulary file: UTF-8 JSON {"version": 1, "entries": [...]}.
namespace VocabularyFile {

// The entries in file order, or nothing when the bytes are no vocabulary the
// store may load: malformed JSON, a version other than 1, a missing or
// mistyped field, an unknown target language, a bad identifier or date, or a
// blank source or translation. Entries with one key become one, as saving
// the newer over the older would make it, in the older one's place; an
// entry whose identifier an earlier one has gets another. Any layout is
// accepted and unknown keys are ignored.
std::optional<QList<VocabularyEntry>> decode(const QByteArray &bytes);

// Sorted keys, two-space indentation, " : " between key and value, absent
// context and meaning left out, upper-case identifiers, whole-second UTC
// dates ending in "Z". No newline at the end.
QByteArray encode(const QList<VocabularyEntry> &entries);

} // namespace VocabularyFile
