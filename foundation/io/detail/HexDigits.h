#pragma once

#include <cstdint>
#include <initializer_list>

namespace GStreamDetail
{
inline constexpr char kLowerHexDigits[] = "0123456789abcdef";

// 0..15 for a hexadecimal digit, 16 for white space (8, 9, 10, 11, 13, 32;
// form feed is not white space here), 17 for the end marker '>', 255 for
// anything else.
enum : std::uint8_t
{
    kHexWhite = 16,
    kHexEnd = 17,
    kHexBad = 255
};

struct HexClassTable
{
    std::uint8_t value[256];
    constexpr HexClassTable() : value()
    {
        for (int i = 0; i < 256; ++i)
            value[i] = kHexBad;
        for (int i = 0; i < 10; ++i)
            value['0' + i] = static_cast<std::uint8_t>(i);
        for (int i = 0; i < 6; ++i)
        {
            value['a' + i] = static_cast<std::uint8_t>(10 + i);
            value['A' + i] = static_cast<std::uint8_t>(10 + i);
        }
        for (int c : {8, 9, 10, 11, 13, 32})
            value[c] = kHexWhite;
        value[static_cast<int>('>')] = kHexEnd;
    }
};

inline constexpr HexClassTable kHexClass{};

// Decodes hexadecimal text into dest, carrying a high digit between calls
// in pending (-1 = none). Returns the number of bytes written; sets
// sawEnd and stops at the end marker, whose pending digit becomes a byte
// with low nibble 0. Returns -1 at a character that is neither a digit,
// white space nor the marker.
inline int DecodeHexText(const unsigned char* text, int length, int& pending, unsigned char* dest,
                         bool& sawEnd)
{
    unsigned char* w = dest;
    for (int i = 0; i < length; ++i)
    {
        const std::uint8_t v = kHexClass.value[text[i]];
        if (v < 16)
        {
            if (pending < 0)
            {
                pending = v;
            }
            else
            {
                *w++ = static_cast<unsigned char>((pending << 4) | v);
                pending = -1;
            }
        }
        else if (v == kHexWhite)
        {
            continue;
        }
        else if (v == kHexEnd)
        {
            if (pending >= 0)
            {
                *w++ = static_cast<unsigned char>(pending << 4);
                pending = -1;
            }
            sawEnd = true;
            break;
        }
        else
        {
            return -1;
        }
    }
    return static_cast<int>(w - dest);
}
} // namespace GStreamDetail
