#pragma once

#include <cstring>

#include "foundation/core/GBuffer.h"
#include "foundation/text/GEncoding.h"

class GCharCode;
template <typename Key, typename Value> class GHashTable;

// UTF-16 in machine byte order: the hub of every conversion. It also owns the
// glyph-name tables (character <-> glyph names) and the compatibility
// decompositions, built from the built-in data at foundation start and
// read-only until foundation stop.
class GUnicodeEncoding : public GEncoding
{
public:
    GUnicodeEncoding() = default;
    ~GUnicodeEncoding() override;

    // Even length, no unpaired surrogate, no zero unit.
    bool IsValid(const GBuffer& bytes) override;
    int ConvertFrom(const GBuffer& in, GEncoding* source, GBuffer& out) override;
    int ToUnicode(const GBuffer& in, GUnicodeEncoding* target, GBuffer& out) override;
    int ToUTF8(const GBuffer& in, GUTF8Encoding* target, GBuffer& out) override;
    int ToMacRoman(const GBuffer& in, GMacRomanEncoding* target, GBuffer& out) override;
    int ToASCII(const GBuffer& in, GASCIIEncoding* target, GBuffer& out) override;
    int ToWinAnsi(const GBuffer& in, GWinAnsiEncoding* target, GBuffer& out) override;
    int ToCustom(const GBuffer& in, GCustomEncoding* target, GBuffer& out) override;
    int ToPDFDoc(const GBuffer& in, GPDFDocEncoding* target, GBuffer& out) override;
    // One code per character: 2 bytes, or 4 for a surrogate pair.
    bool GetCharCodes(const GBuffer& in, GTable<GCharCode>& codes) override;
    bool GetGlyphName(const GCharCode& code, GBuffer& name) override;
    void GetCharCode(const GBuffer& glyphName, GCharCode& code) override;
    const GBuffer& GetName() const override;
    void Normalize(GBuffer& text) override;
    // Twice the number of units before the first zero unit.
    size_t GetTextLength(const char* text) override;

    // All glyph names of a UTF-16 code, preferred first.
    virtual void GetGlyphNames(const GCharCode& code, GTable<GBuffer>& names);
    // The compatibility decomposition of a UTF-16 code; false and mapping
    // unchanged when it has none.
    virtual bool GetCompatibilityMapping(const GCharCode& code, GCharCode& mapping);
    // Rewrites the text in Unicode normalisation form C.
    virtual void NormalizeComposed(GBuffer& text);

    // Build and free the glyph-name and compatibility tables (foundation
    // start and stop).
    static void InitGlyphTables();
    static void FreeGlyphTables();
    static GHashTable<GBuffer, GCharCode>* GetNameTable();
    static bool HasGlyphName(const GBuffer& name);

    static GUnicodeEncoding* GetInstance();
    static void SetInstance(GUnicodeEncoding* encoding);

    // The rules of GetCharCode without an instance: a glyph-list name, a
    // "uniXXXX" or "uXXXX[XX]" name, a ligature of such names joined by "_",
    // any of these followed by a "." suffix. An empty code when none applies.
    static void LookUpGlyphName(const GBuffer& glyphName, GCharCode& code);
    // The glyph names of a 2-byte UTF-16 code without an instance.
    static void LookUpGlyphNames(const GCharCode& code, GTable<GBuffer>& names);
    // UTF-16 out into the built-in byte encodings.
    static int ConvertToASCII(const GBuffer& utf16, GBuffer& out);
    static int ConvertToMacRoman(const GBuffer& utf16, GBuffer& out);
    static int ConvertToWinAnsi(const GBuffer& utf16, GBuffer& out);
    static int ConvertToPDFDoc(const GBuffer& utf16, GBuffer& out);

    // UTF-16 out into one byte per unit: toByte(unit, byte) gives the unit's
    // byte, or false and the substitution character takes its place. A stray
    // last byte is dropped. Status 1, or 2 when anything was substituted or
    // dropped.
    template <typename ToByte> static int ConvertToBytes(const GBuffer& utf16, GBuffer& out, ToByte toByte);
};

template <typename ToByte>
int GUnicodeEncoding::ConvertToBytes(const GBuffer& utf16, GBuffer& out, ToByte toByte)
{
    const int units = utf16.GetLength() / 2;
    out.SetLength(0);
    int status = (utf16.GetLength() % 2) != 0 ? kStatusPartial : kStatusComplete;
    if (units == 0)
        return status;
    out.SetLength(units);
    char* dst = out.GetWritableCString();
    const char* src = utf16.GetData();
    const char substitute = GetSubstitutionChar();
    for (int i = 0; i < units; ++i)
    {
        unsigned short unit;
        std::memcpy(&unit, src + 2 * i, 2);
        unsigned char byte = 0;
        if (toByte(unit, byte))
        {
            dst[i] = static_cast<char>(byte);
        }
        else
        {
            dst[i] = substitute;
            status = kStatusPartial;
        }
    }
    return status;
}
