#pragma once

#include <QString>
#include <QTemporaryDir>

// The vocabulary file the dictionary benchmarks read.
namespace BenchmarkVocabulary {

// `count` entries in `folder`/words.json, each with a sentence, an
// explanation and three examples: about 960 bytes an entry as the store
// writes it, more than the 560 of a reported 95 000-entry file of 53 MB.
// Every seventh expression is long enough to wrap in the window's list.
QString write(const QTemporaryDir &folder, int count);

} // namespace BenchmarkVocabulary
