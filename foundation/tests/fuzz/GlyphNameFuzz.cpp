// Glyph names and byte text from outside (fonts, PDF files) through the
// glyph-name rules and the encodings. The first byte picks the operation; the
// rest is the name or the text. Nothing may crash, and what the rules return
// must hold together.
#include "foundation/core/GBuffer.h"
#include "foundation/core/GCharCode.h"
#include "foundation/core/GTable.h"
#include "foundation/text/GASCIIEncoding.h"
#include "foundation/text/GMacExpertEncoding.h"
#include "foundation/text/GMacRomanEncoding.h"
#include "foundation/text/GPDFDocEncoding.h"
#include "foundation/text/GStandardEncoding.h"
#include "foundation/text/GUnicodeEncoding.h"
#include "foundation/text/GWinAnsiEncoding.h"
#include "foundation/tests/support/BuiltInEncodings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool installed = (encoding_test::InstallBuiltInEncodings(), true);
    (void)installed;
    if (size < 1)
        return 0;
    GBuffer input(data + 1, static_cast<int>(size - 1));
    GUnicodeEncoding* unicode = GUnicodeEncoding::GetInstance();
    GCustomEncoding* tables[] = {GMacRomanEncoding::GetInstance(), GPDFDocEncoding::GetInstance(),
                                 GWinAnsiEncoding::GetInstance(), GStandardEncoding::GetInstance(),
                                 GMacExpertEncoding::GetInstance()};
    GCustomEncoding* table = tables[(data[0] >> 2) % 5];
    GBuffer out;
    switch (data[0] & 3)
    {
    case 0:
    {
        // A glyph name: a code that comes back is UTF-16 the encoding accepts.
        GCharCode code;
        unicode->GetCharCode(input, code);
        if (code.GetLength() > 0)
        {
            Check(code.GetLength() % 2 == 0);
            GBuffer units;
            code.GetUTF16(units);
            Check(units.GetLength() == code.GetLength());
        }
        GCharCode byte;
        table->GetCharCode(input, byte);
        Check(byte.GetLength() <= 1);
        break;
    }
    case 1:
    {
        // Bytes of a code table into UTF-16 and back.
        const int status = table->ToUnicode(input, unicode, out);
        Check(status == 1 || status == 2);
        Check(out.GetLength() >= 2 * input.GetLength());
        GBuffer back;
        const int backStatus = table->ConvertFrom(out, unicode, back);
        Check(backStatus == 1 || backStatus == 2);
        break;
    }
    case 2:
    {
        // Arbitrary UTF-16 out into every byte encoding.
        for (GCustomEncoding* target : tables)
        {
            const int status = target->ConvertFrom(input, unicode, out);
            Check(status == 1 || status == 2);
        }
        const int ascii = unicode->ToASCII(input, GASCIIEncoding::GetInstance(), out);
        Check(ascii == 1 || ascii == 2);
        Check(out.GetLength() == input.GetLength() / 2);
        const int utf8 = unicode->ToUTF8(input, nullptr, out);
        Check(utf8 == 1 || utf8 == 2 || utf8 == 4);
        Check((utf8 == 1) == unicode->IsValid(input));
        break;
    }
    default:
    {
        // Character codes and their names.
        GTable<GCharCode> codes;
        const bool ok = unicode->GetCharCodes(input, codes);
        Check(ok == unicode->IsValid(input));
        GBuffer name;
        for (int i = 0; i < codes.GetCount() && i < 64; ++i)
        {
            if (unicode->GetGlyphName(codes[i], name))
            {
                GCharCode again;
                unicode->GetCharCode(name, again);
                Check(again == codes[i]);
            }
            GCharCode mapping;
            unicode->GetCompatibilityMapping(codes[i], mapping);
        }
        unicode->Normalize(input);
        break;
    }
    }
    return 0;
}
