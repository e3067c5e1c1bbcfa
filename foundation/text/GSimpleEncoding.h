#pragma once

#include "foundation/core/GBuffer.h"
#include "foundation/core/GCharCode.h"
#include "foundation/core/GHashTable.h"
#include "foundation/core/GTable.h"
#include "foundation/text/GCustomEncoding.h"

// A single-byte encoding defined by a code table: for each byte value an
// optional glyph name and an optional character, with reverse look-ups from
// name and from character to the byte. Filled by the subclass's constructor
// and read-only afterwards.
class GSimpleEncoding : public GCustomEncoding
{
public:
    explicit GSimpleEncoding(const GBuffer& name);
    ~GSimpleEncoding() override;

    int ToUnicode(const GBuffer& in, GUnicodeEncoding* target, GBuffer& out) override;
    bool GetCharCodes(const GBuffer& in, GTable<GCharCode>& codes) override;
    bool GetGlyphName(const GCharCode& code, GBuffer& name) override;
    void GetCharCode(const GBuffer& glyphName, GCharCode& code) override;
    const GBuffer& GetName() const override;
    int FromUnicode(const GBuffer& utf16, GBuffer& out) override;

    // Definitions; the first byte that receives a name or a character keeps
    // the reverse entry for it.
    void DefineCode(unsigned char byte, const GBuffer& glyphName, const GCharCode& unicode,
                    bool keepEmptyName);
    void DefineCode(unsigned char byte, const GBuffer& glyphName, unsigned short unicode);
    void DefineCode(unsigned char byte, const GBuffer& glyphName);
    void DefineCode(unsigned char byte, const GCharCode& unicode);
    void DefineCode(unsigned char byte, unsigned short unicode);
    bool IsCodeDefined(unsigned char byte) const;

private:
    GBuffer mName;
    GTable<GBuffer> mGlyphNames;
    GTable<unsigned char> mNamed;
    GHashTable<GBuffer, unsigned char> mNameToByte;
    GTable<GBuffer> mUnicodeOf;
    GHashTable<GCharCode, unsigned char> mUnicodeToByte;
    // The character of each byte when it is a single UTF-16 unit other than
    // U+0000; 0 otherwise. Keeps ToUnicode to one load per byte.
    unsigned short mUnit[256];
};
