/*
 * Classifies the UTF-8 sequence at the start of a text, and finds the first byte in a text that is
 * not part of well-formed UTF-8. firstInvalidByte steps over ASCII bytes itself and hands every
 * other position to sequenceAt, advancing by the length of each complete sequence.
 */
#include "llm/Utf8.h"

namespace llm::utf8 {

Sequence sequenceAt(std::string_view text)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80)
        return {Sequence::complete, 1};
    size_t length = 0;
    // The second byte's range excludes overlong forms, surrogates and code
    // points above U+10FFFF (RFC 3629).
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        // Continuation bytes 0x80–0xBF, the overlong leads 0xC0 and 0xC1, and leads above 0xF4 can
        // start no character, so that single byte is invalid.
        return {Sequence::invalid, 1};
    }
    for (size_t i = 1; i < length; ++i) {
        // The length counts the bytes already checked, so E2 82 at the end of the text gives
        // incomplete with length 2.
        if (i >= text.size())
            return {Sequence::incomplete, i};
        const auto byte = static_cast<unsigned char>(text[i]);
        // Only the second byte has the narrowed range. For example, ED A0 fails at i = 1 and gives
        // invalid with length 1.
        const bool fits = i == 1 ? (byte >= low && byte <= high) : (byte & 0xC0) == 0x80;
        if (!fits)
            return {Sequence::invalid, i};
    }
    return {Sequence::complete, length};
}

size_t firstInvalidByte(std::string_view text)
{
    size_t at = 0;
    while (at < text.size()) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const Sequence sequence = sequenceAt(text.substr(at));
        // An incomplete sequence also ends the scan, because here nothing follows it.
        if (sequence.kind != Sequence::complete)
            return at;
        at += sequence.length;
    }
    return std::string_view::npos;
}

} // namespace llm::utf8
