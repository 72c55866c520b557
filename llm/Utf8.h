#pragma once

#include <cstddef>
#include <string_view>

namespace llm::utf8 {

// What the bytes at the start of a text hold.
struct Sequence {
    enum Kind {
        complete,   // one well-formed character of `length` bytes
        incomplete, // the well-formed beginning of a character; the text ends too early
        invalid,    // `length` bytes that can never be part of a character (the maximal
                    // subpart that U+FFFD replaces)
    };
    Kind kind;
    size_t length;
};

// The text must not be empty.
Sequence sequenceAt(std::string_view text);

// Offset of the first byte that is not part of well-formed UTF-8, or npos.
size_t firstInvalidByte(std::string_view text);

} // namespace llm::utf8
