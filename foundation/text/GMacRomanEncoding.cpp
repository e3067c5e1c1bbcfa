/*
 * Builds the MacRoman table in two passes over generated data, first tying codes to glyph names
 * and then bytes to Unicode values. The shared instance is kept in a GEncoding slot, which owns a
 * reference.
 */
#include "foundation/text/GMacRomanEncoding.h"

#include "foundation/text/generated/GCodeTableData.h"

namespace
{
const GBuffer& EncodingName()
{
    static const GBuffer name = []
    {
        GBuffer b;
        b.AssignStatic("MacRomanEncoding");
        return b;
    }();
    return name;
}
// Made at program load.
[[maybe_unused]] const GBuffer& sNameAtLoad = EncodingName();
} // namespace

GMacRomanEncoding::GMacRomanEncoding() : GSimpleEncoding(EncodingName())
{
    GBuffer glyphName;
    for (const GLatinCodeRow& row : gLatinCodeTable)
    {
        // Zero marks a glyph that has no code in this encoding.
        if (row.macRomanCode == 0)
            continue;
        glyphName.AssignStatic(row.glyphName);
        DefineCode(row.macRomanCode, glyphName);
    }
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop.
    for (int byte = 0; byte < 256; ++byte)
        if (gMacRomanUnicode[byte] != 0)
            DefineCode(static_cast<unsigned char>(byte), gMacRomanUnicode[byte]);
}

GMacRomanEncoding::~GMacRomanEncoding() = default;

GMacRomanEncoding* GMacRomanEncoding::GetInstance()
{
    return static_cast<GMacRomanEncoding*>(GetBuiltIn(kBuiltInMacRoman));
}

void GMacRomanEncoding::SetInstance(GMacRomanEncoding* encoding)
{
    SetBuiltIn(kBuiltInMacRoman, encoding);
}
