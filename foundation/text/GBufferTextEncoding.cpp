// The byte-string text helpers that need the encodings.

#include "foundation/text/GBufferText.h"

#include "foundation/text/GEncoding.h"
#include "foundation/text/GString.h"

#include <cstring>

// Collapses each line end in 16-bit text to one substitution unit. A 13 and a 10 in either order
// count as one end, but two equal units count as two: 13 10 10 gives two substitutes, one for the
// pair and one for the lone 10.
void ReplaceLineEndsWide(GBuffer& text)
{
    const int count = text.GetLength() / 2;
    const char* data = text.GetData();
    // The substitution byte is widened as a signed value.
    const unsigned short substitute = static_cast<unsigned short>(
        static_cast<short>(static_cast<signed char>(GEncoding::GetSubstitutionChar())));
    GBuffer out;
    for (int i = 0; i < count; ++i)
    {
        unsigned short unit;
        // Copied out with memcpy because a byte buffer gives no alignment promise for a 16-bit
        // read.
        std::memcpy(&unit, data + 2 * i, 2);
        if (unit == 13 || unit == 10)
        {
            if (i + 1 < count)
            {
                unsigned short next;
                std::memcpy(&next, data + 2 * (i + 1), 2);
                if ((next == 13 || next == 10) && next != unit)
                    ++i;
            }
            out.AppendWideChar(substitute);
        }
        else
        {
            out.AppendWideChar(unit);
        }
    }
    // An odd length leaves one byte outside the loop; it is carried over unchanged.
    if (text.GetLength() % 2 != 0)
        out += data[text.GetLength() - 1];
    text = std::move(out);
}

GBuffer ToUnicodeBytes(const char* text, GEncoding* encoding)
{
    return GString(text, encoding).GetBytes(GEncoding::GetUnicode());
}

GBuffer ToUnicodeBytes(const GBuffer& bytes, GEncoding* encoding)
{
    return GString(bytes.GetData(), bytes.GetLength(), encoding).GetBytes(GEncoding::GetUnicode());
}
