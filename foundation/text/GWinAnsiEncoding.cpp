#include "foundation/text/GWinAnsiEncoding.h"

#include "foundation/text/generated/GCodeTableData.h"

namespace
{
const GBuffer& EncodingName()
{
    static const GBuffer name = []
    {
        GBuffer b;
        b.AssignStatic("WinAnsiEncoding");
        return b;
    }();
    return name;
}
// Made at program load.
[[maybe_unused]] const GBuffer& sNameAtLoad = EncodingName();
} // namespace

GWinAnsiEncoding::GWinAnsiEncoding() : GSimpleEncoding(EncodingName())
{
    GBuffer bullet;
    bullet.AssignStatic("bullet");
    // First, so that "bullet" and U+2022 both lead back to 0x95 and not to
    // one of the spare codes that also show a bullet.
    DefineCode(0x95, bullet, static_cast<unsigned short>(0x2022));

    GBuffer glyphName;
    for (const GLatinCodeRow& row : gLatinCodeTable)
    {
        if (row.winAnsiCode == 0)
            continue;
        glyphName.AssignStatic(row.glyphName);
        DefineCode(row.winAnsiCode, glyphName);
    }
    for (int byte = 33; byte < 256; ++byte)
        if (!IsCodeDefined(static_cast<unsigned char>(byte)))
            DefineCode(static_cast<unsigned char>(byte), bullet);
    for (int byte = 0; byte < 256; ++byte)
        if (gWinAnsiUnicode[byte] != 0)
            DefineCode(static_cast<unsigned char>(byte), gWinAnsiUnicode[byte]);
}

GWinAnsiEncoding::~GWinAnsiEncoding() = default;

GWinAnsiEncoding* GWinAnsiEncoding::GetInstance()
{
    return static_cast<GWinAnsiEncoding*>(GetBuiltIn(kBuiltInWinAnsi));
}

void GWinAnsiEncoding::SetInstance(GWinAnsiEncoding* encoding)
{
    SetBuiltIn(kBuiltInWinAnsi, encoding);
}
