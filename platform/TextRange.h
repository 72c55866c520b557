#pragma once

#include <QtGlobal>

// A range inside a text field's value, in UTF-16 code units (the unit of
// QString). Back ends convert from their toolkit's own unit.
struct TextRange {
    qint64 location = 0;
    qint64 length = 0;

    qint64 end() const { return location + length; }
    friend bool operator==(const TextRange &, const TextRange &) = default;
};
