#pragma once

// The operating system's own text encodings, addressed by number, and the
// Unicode normalisation that GString::Normalize applies. The concrete class
// (PLinuxPlatformEncoding) converts with ICU; a process-wide factory
// (GPlatformEncodingFactory) hands out one shared object per number.
//
// Unlike the table-driven encodings, the platform's encodings never
// substitute: a conversion out of UTF-16 stops before the first character the
// encoding cannot hold and reports 2 (4 when nothing was converted).

#include "foundation/text/GCustomEncoding.h"

class GPlatformEncoding : public GCustomEncoding
{
public:
    // The installed factory's system encoding (UTF-8 on this platform) and
    // Japanese encoding; null when no factory is installed. No reference is
    // added (the factory keeps the objects alive).
    static GEncoding* GetSystemEncoding();
    static GEncoding* GetShiftJISEncoding();

    // Tries the code as 4, 3, ... bytes down to the bytes its value needs, and
    // names the first that decodes to exactly one UTF-16 unit.
    bool GetGlyphName(const GCharCode& code, GBuffer& name) override;
    void GetCharCode(const GBuffer& glyphName, GCharCode& code) override;

    // Rewrites UTF-16 text in normalisation form C (compatible 0) or KC
    // (compatible 1). An empty text is left alone.
    virtual void NormalizeUnicode(GBuffer& utf16, int compatible) = 0;
};
