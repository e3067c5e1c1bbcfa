/*
 * Fills the inherited code tables from the shared Latin table when an instance is built, taking
 * each character from its glyph name. GetInstance and SetInstance then share one instance through
 * the built-in slot for this encoding.
 */
#include "foundation/text/GStandardEncoding.h"

#include "foundation/text/generated/GCodeTableData.h"
#include "foundation/text/GUnicodeEncoding.h"

namespace
{
const GBuffer& EncodingName()
{
    static const GBuffer name = []
    {
        GBuffer b;
        b.AssignStatic("StandardEncoding");
        return b;
    }();
    return name;
}
// Made at program load.
[[maybe_unused]] const GBuffer& sNameAtLoad = EncodingName();
} // namespace

GStandardEncoding::GStandardEncoding() : GSimpleEncoding(EncodingName())
{
    GBuffer glyphName;
    GCharCode unicode;
    for (const GLatinCodeRow& row : gLatinCodeTable)
    {
        // Code 0 marks a glyph that this encoding lacks, so byte 0 stays undefined.
        if (row.standardCode == 0)
            continue;
        glyphName.AssignStatic(row.glyphName);
        GUnicodeEncoding::LookUpGlyphName(glyphName, unicode);
        DefineCode(row.standardCode, glyphName, unicode, false);
    }
}

GStandardEncoding::~GStandardEncoding() = default;

GStandardEncoding* GStandardEncoding::GetInstance()
{
    // The cast is unchecked and relies on the slot holding this type, as SetInstance ensures.
    return static_cast<GStandardEncoding*>(GetBuiltIn(kBuiltInStandard));
}

void GStandardEncoding::SetInstance(GStandardEncoding* encoding)
{
    SetBuiltIn(kBuiltInStandard, encoding);
}
