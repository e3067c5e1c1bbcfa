#pragma once

// Abstract base of every text encoding. A text value (GString) is a byte
// string plus a counted pointer to its encoding; converting, validating,
// splitting into character codes and glyph-name look-ups all go through the
// virtual operations here.
//
// UTF-16 is the hub: every conversion between two encodings goes into UTF-16
// and out of it. Conversion is double dispatch: the target's ConvertFrom asks
// the source for the conversion into the target's kind (ToUnicode, ToUTF8,
// ToMacRoman, ...), and the defaults of those go through UTF-16.
//
// UTF-16 in a GBuffer is 16-bit units in machine byte order, without a
// byte-order mark and without a terminator.
//
// Every conversion returns a status:
//   1 complete, 2 partly (a character substituted, dropped or cut off, or a
//   zero character), 3 two-step partly (1 OR 2), 4 failed (output unusable).
// Callers treat everything but 1 as incomplete.
//
// Encodings are immutable after construction and may be used from any number
// of threads; only the reference count changes.

#include <cstddef>

#include "foundation/core/GThreadSafeRefCount.h"

class GBuffer;
class GCharCode;
template <typename T> class GTable;

class GUnicodeEncoding;
class GUTF8Encoding;
class GMacRomanEncoding;
class GASCIIEncoding;
class GWinAnsiEncoding;
class GCustomEncoding;
class GPDFDocEncoding;

class GEncoding : public GThreadSafeRefCount
{
public:
    // Conversion statuses.
    static constexpr int kStatusComplete = 1;
    static constexpr int kStatusPartial = 2;
    static constexpr int kStatusPartialTwoStep = 3;
    static constexpr int kStatusFailed = 4;

    // The built-in encodings that have one process-wide instance each. The
    // classes' GetInstance / SetInstance read and write these slots.
    enum BuiltIn
    {
        kBuiltInASCII,
        kBuiltInMacRoman,
        kBuiltInPDFDoc,
        kBuiltInUnicode,
        kBuiltInMacExpert,
        kBuiltInStandard,
        kBuiltInUTF8,
        kBuiltInWinAnsi,
        kBuiltInCount
    };

    GEncoding() = default;
    GEncoding(const GEncoding&) = delete;
    GEncoding& operator=(const GEncoding&) = delete;
    ~GEncoding() override;

    // True when the bytes are well-formed text of this encoding.
    virtual bool IsValid(const GBuffer& bytes) = 0;
    // Converts bytes of the source encoding into this encoding.
    virtual int ConvertFrom(const GBuffer& in, GEncoding* source, GBuffer& out) = 0;
    // Converts this encoding's bytes into UTF-16.
    virtual int ToUnicode(const GBuffer& in, GUnicodeEncoding* target, GBuffer& out) = 0;

    // Conversions into a named encoding (second half of the double dispatch).
    // The defaults run ToUnicode into a temporary and then the Unicode
    // encoding's conversion of the same name; a failed first step gives 4 and
    // leaves out untouched.
    virtual int ToUTF8(const GBuffer& in, GUTF8Encoding* target, GBuffer& out);
    virtual int ToMacRoman(const GBuffer& in, GMacRomanEncoding* target, GBuffer& out);
    virtual int ToASCII(const GBuffer& in, GASCIIEncoding* target, GBuffer& out);
    virtual int ToWinAnsi(const GBuffer& in, GWinAnsiEncoding* target, GBuffer& out);
    virtual int ToCustom(const GBuffer& in, GCustomEncoding* target, GBuffer& out);
    virtual int ToPDFDoc(const GBuffer& in, GPDFDocEncoding* target, GBuffer& out);

    // Splits the text into this encoding's character codes (through UTF-16).
    virtual bool GetCharCodes(const GBuffer& in, GTable<GCharCode>& codes);
    // Glyph name of a character code; false and an empty name when none.
    virtual bool GetGlyphName(const GCharCode& code, GBuffer& name) = 0;
    // Character code of a glyph name; an empty code when none.
    virtual void GetCharCode(const GBuffer& glyphName, GCharCode& code) = 0;
    virtual const GBuffer& GetName() const = 0;
    // GetName equals the argument byte for byte (case matters).
    virtual bool IsNamed(const GBuffer& name);
    // Does nothing; UTF-16 rewrites the text in normalisation form C.
    virtual void Normalize(GBuffer& text);
    // Bytes before the first zero byte (UTF-16: before the first zero unit).
    virtual size_t GetTextLength(const char* text);

    // The process-wide substitution character, initially '@'. It replaces
    // unmappable characters wherever an encoding substitutes; as a UTF-16
    // unit it is widened as a signed value.
    static char GetSubstitutionChar();
    static void SetSubstitutionChar(char c);

    // The global instance slots. SetBuiltIn references the new object (when
    // not null) before it releases the old one. Whatever is still installed
    // at program exit is released then.
    static GEncoding* GetBuiltIn(BuiltIn which);
    static void SetBuiltIn(BuiltIn which, GEncoding* encoding);

    // Helpers for the two-step conversions.
    static GEncoding* GetUnicode() { return GetBuiltIn(kBuiltInUnicode); }
    // A status that went through a substituting first step never reads as
    // complete.
    static int CombineStatus(int first, int second);

protected:
    // One code per byte: GetCharCodes of the single-byte encodings.
    static bool SplitBytes(const GBuffer& in, GTable<GCharCode>& codes);
    // The UTF-16 units of a glyph name's code in the Unicode encoding; false
    // when the name has none.
    static bool GetGlyphNameUnits(const GBuffer& glyphName, GBuffer& units);
};

// The encoding for a name written in string files and built-in string tables:
// "WinAnsiEncoding", "MacRomanEncoding", "UnicodeEncoding", "ShiftJISEncoding"
// and "UTF8Encoding" (byte for byte, case matters); null for any other name.
// No reference is added.
GEncoding* GetEncodingByName(const GBuffer& name);
