#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace llm::utf8 {

// Length of the well-formed UTF-8 sequence starting at text[0] (1-4), 0 when
// the bytes there cannot start one, or -1 when they are a well-formed but
// unfinished beginning of one (the text ends too early).
int sequenceLength(std::string_view text);

// Offset of the first byte that is not part of well-formed UTF-8, or npos.
size_t firstInvalidByte(std::string_view text);

} // namespace llm::utf8
