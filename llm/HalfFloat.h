/*
 * Widens 16-bit floats to float by moving bits. bf16 is simply the top half of a float, and an
 * IEEE half has its exponent rebiased from 15 to 127.
 */
#pragma once

#include <bit>
#include <cstdint>

namespace llm {

// bf16 and IEEE half to float; both are exact.
inline float bf16ToFloat(uint16_t value) { return std::bit_cast<float>(uint32_t(value) << 16); }

inline float f16ToFloat(uint16_t value)
{
    const uint32_t sign = uint32_t(value & 0x8000) << 16;
    const uint32_t exponent = (value >> 10) & 0x1f;
    uint32_t mantissa = value & 0x3ff;
    if (exponent == 0x1f)
        return std::bit_cast<float>(sign | 0x7f800000u | (mantissa << 13));
    if (exponent != 0)
        return std::bit_cast<float>(sign | ((exponent + 112) << 23) | (mantissa << 13));
    if (mantissa == 0)
        return std::bit_cast<float>(sign);
    // Subnormal half: normalise.
    int shift = 0;
    // Shifts until the implicit bit 0x400 is set. For example, mantissa 1 shifts 10 times and gets
    // exponent 113 - 10 = 103, which is 2^-24.
    while (!(mantissa & 0x400)) {
        mantissa <<= 1;
        ++shift;
    }
    mantissa &= 0x3ff;
    return std::bit_cast<float>(sign | uint32_t(113 - shift) << 23 | (mantissa << 13));
}

} // namespace llm
