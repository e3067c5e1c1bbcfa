#pragma once

#include "foundation/text/GEncoding.h"

// Base of the encodings that convert out of UTF-16 through their own mapping
// (the code tables and the platform encodings). Conversion into such an
// encoding goes through UTF-16; characters without a direct mapping get a
// second chance through their glyph names.
class GCustomEncoding : public GEncoding
{
public:
    ~GCustomEncoding() override;

    // True when every character of the bytes maps to Unicode.
    bool IsValid(const GBuffer& bytes) override;
    int ConvertFrom(const GBuffer& in, GEncoding* source, GBuffer& out) override;

    // UTF-16 (machine byte order) into this encoding.
    virtual int FromUnicode(const GBuffer& utf16, GBuffer& out) = 0;
};
