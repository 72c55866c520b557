/*
 * Builds the two-way map between bytes and the characters of the byte-level alphabet, and decodes
 * vocabulary entries back to raw bytes.
 */
#include "llm/ByteLevel.h"

#include "llm/Utf8.h"

namespace llm {

namespace {

// Every code point here is below 0x800 (the largest is U+0143), so one or two UTF-8 bytes suffice.
std::string encodeCodePoint(int codePoint)
{
    std::string out;
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    return out;
}

bool printsAsItself(int byte)
{
    return (byte >= '!' && byte <= '~') || (byte >= 0xA1 && byte <= 0xAC) || (byte >= 0xAE && byte <= 0xFF);
}

} // namespace

ByteLevel::ByteLevel()
{
    byteOfCodePoint_.fill(-1);
    // The 68 bytes that do not print as themselves take U+0100 upwards in byte order: byte 0
    // becomes U+0100, the space byte U+0120 ("Ġ").
    int next = 256;
    for (int byte = 0; byte < 256; ++byte) {
        const int codePoint = printsAsItself(byte) ? byte : next++;
        characters_[byte] = encodeCodePoint(codePoint);
        byteOfCodePoint_[codePoint] = byte;
    }
}

std::optional<std::string> ByteLevel::toBytes(std::string_view token) const
{
    std::string bytes;
    bytes.reserve(token.size());
    size_t at = 0;
    while (at < token.size()) {
        const auto lead = static_cast<unsigned char>(token[at]);
        int codePoint = -1;
        if (lead < 0x80) {
            codePoint = lead;
            at += 1;
        } else if (const auto sequence = utf8::sequenceAt(token.substr(at));
                   sequence.kind == utf8::Sequence::complete && sequence.length == 2) {
            codePoint = ((lead & 0x1F) << 6) | (static_cast<unsigned char>(token[at + 1]) & 0x3F);
            at += 2;
        }
        // Rejects code points past the table and two-byte characters that no byte maps to.
        if (codePoint < 0 || codePoint >= static_cast<int>(byteOfCodePoint_.size()) || byteOfCodePoint_[codePoint] < 0)
            return std::nullopt;
        bytes += static_cast<char>(byteOfCodePoint_[codePoint]);
    }
    return bytes;
}

} // namespace llm
