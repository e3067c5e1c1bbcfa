#pragma once

// UTF-8: the form in which text crosses to the operating system's file and
// process interfaces and to the standard-string bridges. Validation uses
// simdjson's vectorised validator, decoding utfcpp; everything else goes
// through UTF-16. A byte-order mark is not treated specially here (it
// decodes to U+FEFF).

#include "foundation/text/GEncoding.h"

class GUTF8Encoding : public GEncoding
{
public:
    // At most this many UTF-16 units come out of one conversion; more are cut
    // off (status 2).
    static constexpr int kMaxUnits = 1073741823;

    GUTF8Encoding() = default;
    ~GUTF8Encoding() override;

    // Well-formed UTF-8 without a zero byte (empty text is valid).
    bool IsValid(const GBuffer& bytes) override;
    int ConvertFrom(const GBuffer& in, GEncoding* source, GBuffer& out) override;
    // Malformed UTF-8 gives 4 and an empty result; a zero byte gives 2.
    int ToUnicode(const GBuffer& in, GUnicodeEncoding* target, GBuffer& out) override;
    // A plain copy.
    int ToUTF8(const GBuffer& in, GUTF8Encoding* target, GBuffer& out) override;
    // UTF-16 units (machine byte order) into UTF-8: 1, 2 for an odd last byte
    // (dropped) or a zero unit, 4 and an empty result for an unpaired
    // surrogate.
    static int FromUTF16(const GBuffer& in, GBuffer& out);
    // One code per character, holding its 1 to 4 UTF-8 bytes.
    bool GetCharCodes(const GBuffer& in, GTable<GCharCode>& codes) override;
    bool GetGlyphName(const GCharCode& code, GBuffer& name) override;
    void GetCharCode(const GBuffer& glyphName, GCharCode& code) override;
    // "UTF8Encoding"
    const GBuffer& GetName() const override;

    static GUTF8Encoding* GetInstance();
    static void SetInstance(GUTF8Encoding* encoding);
};
