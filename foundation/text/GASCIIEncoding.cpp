/*
 * Maps between 7-bit text, UTF-16, character codes and glyph names, with GetCharacter deciding
 * which bytes have a character. ToUnicode runs its own loop, while conversion into ASCII is handed
 * to the source encoding's ToASCII. Glyph names go through Unicode both ways: byte to character to
 * name, and name to character to UTF-16 to byte. The shared instance sits in a built-in slot that
 * GetInstance and SetInstance reach through GEncoding.
 */
#include "foundation/text/GASCIIEncoding.h"

#include "foundation/core/GBuffer.h"
#include "foundation/core/GCharCode.h"
#include "foundation/core/GTable.h"
#include "foundation/text/GUnicodeEncoding.h"

namespace
{
const GBuffer& ASCIIName()
{
    // A function-local static is built on the first call, so the name is ready even if another
    // file's static initialiser asks for it first.
    static const GBuffer name = []
    {
        GBuffer b;
        b.AssignStatic("ASCIIEncoding");
        return b;
    }();
    return name;
}
// Made at program load, like the other encodings' names.
[[maybe_unused]] const GBuffer& sNameAtLoad = ASCIIName();
} // namespace

GASCIIEncoding::~GASCIIEncoding() = default;

bool GASCIIEncoding::IsValid(const GBuffer& bytes)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.GetData());
    for (int i = 0; i < bytes.GetLength(); ++i)
        if (GetCharacter(p[i]) == 0)
            return false;
    return true;
}

int GASCIIEncoding::ConvertFrom(const GBuffer& in, GEncoding* source, GBuffer& out)
{
    return source->ToASCII(in, this, out);
}

int GASCIIEncoding::ToUnicode(const GBuffer& in, GUnicodeEncoding*, GBuffer& out)
{
    const int n = in.GetLength();
    out.SetLength(0);
    if (n == 0)
        return kStatusComplete;
    // The substitution byte is widened as a signed value.
    const unsigned short substitute =
        static_cast<unsigned short>(static_cast<short>(static_cast<signed char>(GetSubstitutionChar())));
    out.SetLength(2 * n);
    char* dst = out.GetWritableCString();
    const unsigned char* src = reinterpret_cast<const unsigned char*>(in.GetData());
    int status = kStatusComplete;
    for (int i = 0; i < n; ++i)
    {
        unsigned short unit = GetCharacter(src[i]);
        if (unit == 0)
        {
            unit = substitute;
            status = kStatusPartial;
        }
        // The low byte goes first whatever the machine: 'A' becomes 41 00.
        dst[2 * i] = static_cast<char>(unit & 0xFF);
        dst[2 * i + 1] = static_cast<char>(unit >> 8);
    }
    return status;
}

bool GASCIIEncoding::GetCharCodes(const GBuffer& in, GTable<GCharCode>& codes)
{
    return SplitBytes(in, codes);
}

bool GASCIIEncoding::GetGlyphName(const GCharCode& code, GBuffer& name)
{
    if (code.GetLength() != 1)
    {
        name.SetLength(0);
        return false;
    }
    const GCharCode character(GetCharacter(static_cast<unsigned char>(code.GetByte())));
    // The installed Unicode encoding answers if there is one; otherwise the static lookup is used
    // and the first name it lists is taken.
    if (GUnicodeEncoding* unicode = GUnicodeEncoding::GetInstance())
        return unicode->GetGlyphName(character, name);
    GTable<GBuffer> names;
    GUnicodeEncoding::LookUpGlyphNames(character, names);
    if (names.GetCount() == 0)
    {
        name.SetLength(0);
        return false;
    }
    name = names[0];
    return true;
}

void GASCIIEncoding::GetCharCode(const GBuffer& glyphName, GCharCode& code)
{
    GCharCode unicode;
    GUnicodeEncoding::LookUpGlyphName(glyphName, unicode);
    // Cleared before the checks, so a name without a single ASCII byte leaves the code empty.
    code.Clear();
    if (!unicode.IsValidUTF16())
        return;
    GBuffer units;
    unicode.GetUTF16(units);
    GBuffer bytes;
    if (GUnicodeEncoding::ConvertToASCII(units, bytes) == kStatusComplete && bytes.GetLength() == 1)
        code.Set(static_cast<unsigned char>(bytes.GetData()[0]));
}

const GBuffer& GASCIIEncoding::GetName() const
{
    return ASCIIName();
}

GASCIIEncoding* GASCIIEncoding::GetInstance()
{
    return static_cast<GASCIIEncoding*>(GetBuiltIn(kBuiltInASCII));
}

void GASCIIEncoding::SetInstance(GASCIIEncoding* encoding)
{
    SetBuiltIn(kBuiltInASCII, encoding);
}
