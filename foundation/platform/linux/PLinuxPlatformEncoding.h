#pragma once

// A platform encoding served by an ICU converter, addressed by the platform's
// text-encoding number (the numbering the string files and the rest of the
// system use):
//   0           Mac OS Roman
//   1           Mac Japanese. ICU has no Mac Japanese converter; Shift_JIS
//               (Windows-932 flavour) stands in for it. The two differ in a
//               few single bytes (Mac Japanese has 0x80 backslash, 0xA0
//               no-break space and 0xFD-0xFF copyright, trade mark and
//               ellipsis) and in Apple's vertical-form extensions.
//   0x421       Windows code page 932 (DOS Japanese)
//   0x100       UTF-16 in machine byte order
//   0x08000100  UTF-8, the system encoding on this platform
// plus ASCII (0x600), ISO Latin 1 (0x201) and Windows Latin 1 (0x500).
// Any other number has no converter: its conversions fail with status 4.

#include <cstdint>

#include "foundation/core/GBuffer.h"
#include "foundation/text/GPlatformEncoding.h"

class PLinuxPlatformEncoding : public GPlatformEncoding
{
public:
    static constexpr uint32_t kMacRoman = 0;
    static constexpr uint32_t kMacJapanese = 1;
    static constexpr uint32_t kUTF16 = 0x100;
    static constexpr uint32_t kISOLatin1 = 0x201;
    static constexpr uint32_t kWindowsLatin1 = 0x500;
    static constexpr uint32_t kASCII = 0x600;
    static constexpr uint32_t kWindowsJapanese = 0x421;
    static constexpr uint32_t kUTF8 = 0x08000100;

    // The system encoding.
    PLinuxPlatformEncoding();
    explicit PLinuxPlatformEncoding(uint32_t textEncoding);
    ~PLinuxPlatformEncoding() override;

    static uint32_t GetSystemTextEncoding() { return kUTF8; }

    // Invalid bytes for the encoding give 4 and an empty result.
    int ToUnicode(const GBuffer& in, GUnicodeEncoding* target, GBuffer& out) override;
    // Stops before the first character the encoding cannot hold: 2 with the
    // bytes before it (4 when nothing was converted). Nothing is substituted.
    int FromUnicode(const GBuffer& utf16, GBuffer& out) override;
    const GBuffer& GetName() const override;
    void NormalizeUnicode(GBuffer& utf16, int compatible) override;

    uint32_t GetTextEncoding() const { return mTextEncoding; }

private:
    uint32_t mTextEncoding;
    GBuffer mName;
    const char* mConverterName; // null: no converter for the number
};
