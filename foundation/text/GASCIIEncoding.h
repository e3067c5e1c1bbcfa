#pragma once

#include "foundation/text/GEncoding.h"

// 7-bit text: bytes 7 to 127 are the Unicode characters of the same value;
// bytes 0 to 6 and 128 to 255 have no character.
class GASCIIEncoding : public GEncoding
{
public:
    GASCIIEncoding() = default;
    ~GASCIIEncoding() override;

    bool IsValid(const GBuffer& bytes) override;
    int ConvertFrom(const GBuffer& in, GEncoding* source, GBuffer& out) override;
    int ToUnicode(const GBuffer& in, GUnicodeEncoding* target, GBuffer& out) override;
    bool GetCharCodes(const GBuffer& in, GTable<GCharCode>& codes) override;
    bool GetGlyphName(const GCharCode& code, GBuffer& name) override;
    void GetCharCode(const GBuffer& glyphName, GCharCode& code) override;
    const GBuffer& GetName() const override;

    // The character of a byte (0 = none).
    static unsigned short GetCharacter(unsigned char byte) { return byte >= 7 && byte <= 127 ? byte : 0; }

    static GASCIIEncoding* GetInstance();
    static void SetInstance(GASCIIEncoding* encoding);
};
