#pragma once

#include <QStringList>

// Strict reading of the model's three numbered example lines.
namespace ExampleSentences {

// Exactly three non-empty lines numbered "1. ", "2. ", "3. ", pairwise
// different after folding case and diacritics; returns the sentences without
// their numbers. Anything else throws VelmoraError::examplesUnavailable.
QStringList parse(const QString &output);

} // namespace ExampleSentences
