#include "foundation/text/GCustomEncoding.h"

#include <cstring>

#include "foundation/core/GBuffer.h"
#include "foundation/core/GCharCode.h"
#include "foundation/text/GUnicodeEncoding.h"

GCustomEncoding::~GCustomEncoding() = default;

bool GCustomEncoding::IsValid(const GBuffer& bytes)
{
    GBuffer utf16;
    return ToUnicode(bytes, GUnicodeEncoding::GetInstance(), utf16) == kStatusComplete;
}

int GCustomEncoding::ConvertFrom(const GBuffer& in, GEncoding* source, GBuffer& out)
{
    GUnicodeEncoding* unicode = GUnicodeEncoding::GetInstance();
    out.SetLength(0);

    // Direct conversion through UTF-16.
    GBuffer utf16;
    int first = source->ToUnicode(in, unicode, utf16);
    if (first == kStatusComplete)
    {
        first = FromUnicode(utf16, out);
        if (first == kStatusComplete)
            return kStatusComplete;
    }
    else if (first != kStatusFailed)
    {
        // The source substituted some characters; the rest is still text the
        // caller wants if the glyph names cannot do better.
        FromUnicode(utf16, out);
        first = kStatusPartial;
    }
    GBuffer saved(out);

    // Fallback: carry each character over by its glyph name. UTF-16 input is
    // taken unit by unit, any other source byte by byte.
    out.SetLength(0);
    const bool fromUnicode = source == static_cast<GEncoding*>(unicode) && unicode != nullptr;
    const int length = in.GetLength();
    if (fromUnicode && (length % 2) != 0)
    {
        out = saved; // a stray byte has no glyph name
        return first;
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(in.GetData());
    const int step = fromUnicode ? 2 : 1;
    GBuffer name;
    GCharCode character;
    GCharCode mapped;
    for (int i = 0; i < length; i += step)
    {
        if (fromUnicode)
        {
            unsigned short unit;
            std::memcpy(&unit, p + i, 2);
            character.Set(unit);
        }
        else
        {
            character.Set(p[i]);
        }
        mapped.Clear();
        name.SetLength(0);
        source->GetGlyphName(character, name);
        if (name.GetLength() > 0)
            GetCharCode(name, mapped);
        if (mapped.GetLength() == 0)
        {
            out = saved;
            return first;
        }
        out += mapped;
    }
    return kStatusComplete;
}
