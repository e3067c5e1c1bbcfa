/*
 * Reaches the platform's encodings through the installed factory and translates between character
 * codes and glyph names by way of UTF-16. GetGlyphName decodes a code with the subclass's
 * ToUnicode and asks the Unicode encoding for the name; GetCharCode runs the opposite way through
 * ToCustom. Both need the Unicode encoding installed.
 */
#include "foundation/text/GPlatformEncoding.h"

#include "foundation/core/GBuffer.h"
#include "foundation/core/GCharCode.h"
#include "foundation/text/GPlatformEncodingFactory.h"
#include "foundation/text/GUnicodeEncoding.h"

#include <cstring>

// Null outside the platform start and stop.
GEncoding* GPlatformEncoding::GetSystemEncoding()
{
    GPlatformEncodingFactory* factory = GPlatformEncodingFactory::GetInstance();
    return factory != nullptr ? factory->GetSystemEncoding() : nullptr;
}

GEncoding* GPlatformEncoding::GetShiftJISEncoding()
{
    GPlatformEncodingFactory* factory = GPlatformEncodingFactory::GetInstance();
    return factory != nullptr ? factory->GetShiftJISEncoding() : nullptr;
}

bool GPlatformEncoding::GetGlyphName(const GCharCode& code, GBuffer& name)
{
    name.Assign(nullptr, 0);
    if (code.GetLength() == 0)
        return false;

    unsigned int v = code.GetValue();
    // The fewest bytes that hold the value: 0x41 needs 1, so lengths 4 to 1 are tried; 0x8140
    // needs 2, so 4 to 2.
    int n = v >= 0x1000000 ? 4 : v >= 0x10000 ? 3 : v >= 0x100 ? 2 : 1;

    GEncoding* unicode = GetUnicode();
    GBuffer utf16;
    GBuffer bytes;
    bool found = false;
    unsigned short unit = 0;
    for (int k = 4; k >= n && !found; --k)
    {
        char raw[4];
        // Highest byte first, padded with leading zeros: 0x41 at length 2 becomes 00 41.
        for (int i = 0; i < k; ++i)
            raw[i] = static_cast<char>(v >> (8 * (k - 1 - i)));
        bytes.Assign(raw, k);
        int status = ToUnicode(bytes, GUnicodeEncoding::GetInstance(), utf16);
        // Two units mean several characters or a surrogate pair, which one 16-bit unit cannot
        // carry.
        if (utf16.GetLength() != 2)
            continue;
        unsigned short u;
        std::memcpy(&u, utf16.GetData(), 2);
        // The shortest form decides even when incomplete; longer forms only
        // when they convert completely.
        if (status == kStatusComplete || k == n)
        {
            unit = u;
            found = true;
        }
    }
    if (!found)
        return false;
    return unicode->GetGlyphName(GCharCode(unit), name);
}

void GPlatformEncoding::GetCharCode(const GBuffer& glyphName, GCharCode& code)
{
    GBuffer units;
    GBuffer bytes;
    const bool found = GetGlyphNameUnits(glyphName, units);
    code.Clear();
    if (found && GetUnicode()->ToCustom(units, this, bytes) == kStatusComplete)
        code.Assign(bytes);
}
