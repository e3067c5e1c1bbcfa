/*
 * Builds the expert code table in the constructor: each generated row gives a glyph name,
 * GUnicodeEncoding finds its character, and DefineCode records code, name and character together.
 * The shared instance lives in a GEncoding slot.
 */
#include "foundation/text/GMacExpertEncoding.h"

#include "foundation/text/generated/GCodeTableData.h"
#include "foundation/text/GUnicodeEncoding.h"

namespace
{
const GBuffer& EncodingName()
{
    // A function-local static is made on first use, so the name is ready even for an object
    // constructed during static initialisation.
    static const GBuffer name = []
    {
        GBuffer b;
        b.AssignStatic("MacExpertEncoding");
        return b;
    }();
    return name;
}
// Made at program load.
[[maybe_unused]] const GBuffer& sNameAtLoad = EncodingName();
} // namespace

GMacExpertEncoding::GMacExpertEncoding() : GSimpleEncoding(EncodingName())
{
    GBuffer glyphName;
    GCharCode unicode;
    for (const GExpertCodeRow& row : gExpertCodeTable)
    {
        glyphName.AssignStatic(row.glyphName);
        GUnicodeEncoding::LookUpGlyphName(glyphName, unicode);
        DefineCode(row.macExpertCode, glyphName, unicode, false);
    }
}

GMacExpertEncoding::~GMacExpertEncoding() = default;

GMacExpertEncoding* GMacExpertEncoding::GetInstance()
{
    return static_cast<GMacExpertEncoding*>(GetBuiltIn(kBuiltInMacExpert));
}

void GMacExpertEncoding::SetInstance(GMacExpertEncoding* encoding)
{
    SetBuiltIn(kBuiltInMacExpert, encoding);
}
