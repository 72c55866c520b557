#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace llm {

// The byte-level alphabet of byte-level BPE: every byte is shown as one
// printable character (printable Latin-1 bytes as themselves, the others as
// U+0100 and up), so vocabulary entries are UTF-8 strings of those characters.
class ByteLevel {
public:
    ByteLevel();

    // The UTF-8 form of a byte's character.
    const std::string &character(unsigned char byte) const { return characters_[byte]; }

    // The raw bytes a vocabulary entry stands for; nullopt when the entry
    // holds a character outside the alphabet.
    std::optional<std::string> toBytes(std::string_view token) const;

private:
    std::array<std::string, 256> characters_;
    std::array<int, 324> byteOfCodePoint_; // -1 where no byte maps
};

} // namespace llm
