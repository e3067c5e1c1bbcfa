/*
 * Fills the PDFDoc table from two generated sources: the Latin rows shared with other encodings
 * supply glyph names, and a 256-entry array supplies Unicode values.
 */
#include "foundation/text/GPDFDocEncoding.h"

#include "foundation/text/generated/GCodeTableData.h"

namespace
{
const GBuffer& EncodingName()
{
    static const GBuffer name = []
    {
        GBuffer b;
        b.AssignStatic("PDFDocEncoding");
        return b;
    }();
    return name;
}
// Made at program load.
[[maybe_unused]] const GBuffer& sNameAtLoad = EncodingName();
} // namespace

GPDFDocEncoding::GPDFDocEncoding() : GSimpleEncoding(EncodingName())
{
    GBuffer glyphName;
    for (const GLatinCodeRow& row : gLatinCodeTable)
    {
        // A row without a PDFDoc code holds zero here and must not define byte 0.
        if (row.pdfDocCode == 0)
            continue;
        glyphName.AssignStatic(row.glyphName);
        DefineCode(row.pdfDocCode, glyphName);
    }
    for (int byte = 0; byte < 256; ++byte)
        if (gPDFDocUnicode[byte] != 0)
            DefineCode(static_cast<unsigned char>(byte), gPDFDocUnicode[byte]);
}

GPDFDocEncoding::~GPDFDocEncoding() = default;

GPDFDocEncoding* GPDFDocEncoding::GetInstance()
{
    // The cast is unchecked and relies on the slot being filled through SetInstance, whose
    // parameter fixes the type. An empty slot gives null.
    return static_cast<GPDFDocEncoding*>(GetBuiltIn(kBuiltInPDFDoc));
}

void GPDFDocEncoding::SetInstance(GPDFDocEncoding* encoding)
{
    SetBuiltIn(kBuiltInPDFDoc, encoding);
}
