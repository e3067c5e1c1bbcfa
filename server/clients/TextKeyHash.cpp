/*
 * Hashes a text with 64-bit FNV-1a over its UTF-16 units, reading ASCII-only UTF-8 bytes directly
 * and converting any other text first, so both routes agree on equal texts.
 */
#include "server/clients/TextKeyHash.h"

#include "foundation/core/GBuffer.h"
#include "foundation/text/GEncoding.h"
#include "foundation/text/GUTF8Encoding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

size_t TextKeyHash(const GString& text)
{
    // FNV-1a over the UTF-16 units, which == compares across encodings; an
    // ASCII byte of UTF-8 text is the unit itself.
    uint64_t hash = 14695981039346656037ull;
    const auto mix = [&hash](unsigned unit) { hash = (hash ^ unit) * 1099511628211ull; };
    const GBuffer& own = text.GetBuffer();
    const auto* bytes = reinterpret_cast<const unsigned char*>(own.GetData());
    const int length = bytes == nullptr ? 0 : own.GetLength();
    // One byte of 0x80 or above sends the whole text through the conversion. An empty text passes
    // this test and returns the starting value, as the loop over units would.
    if (text.GetEncoding() == GUTF8Encoding::GetInstance() &&
        std::all_of(bytes, bytes + length, [](unsigned char c) { return c < 0x80; }))
    {
        for (int at = 0; at < length; ++at)
            mix(bytes[at]);
        return static_cast<size_t>(hash);
    }
    GBuffer units;
    text.GetBytes(units, GEncoding::GetUnicode());
    for (int at = 0; at + 1 < units.GetLength(); at += 2)
    {
        uint16_t unit = 0;
        // Copied because the byte buffer need not be aligned for a uint16_t.
        std::memcpy(&unit, units.GetData() + at, sizeof(unit));
        mix(unit);
    }
    return static_cast<size_t>(hash);
}
