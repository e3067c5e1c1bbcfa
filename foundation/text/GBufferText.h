#pragma once

// Free functions that treat the bytes of a GBuffer as 8-bit text, or as UTF-16
// text in machine byte order (the Wide forms; positions in 16-bit units).
// They also own the process-wide platform line end that the text writer, the
// unescaping functions and the hex text decoder read.

#include "foundation/core/GBuffer.h"
#include "foundation/core/GTable.h"

class GEncoding;

// ---- Platform line end -------------------------------------------------------

// cr: 1 = write CR; lf: write LF after the CR (if any). Set once at start.
void SetPlatformLineEnds(int cr, bool lf);
int GetPlatformLineEndCR();
bool GetPlatformLineEndLF();

// ---- Escaping and line ends (in place) -------------------------------------

// Backslash codes of quoted tokens: 92 (the backslash), 128 and 165.
bool IsBackslashCode(int code);

// Whether every byte is below 128.
bool IsASCIIText(const GBuffer& text);

// Tab -> \t; a line end (CR, LF, CR LF, LF CR) -> \n; '"' and '\' get a '\'.
void EscapeText(GBuffer& text);
void EscapeWideText(GBuffer& text);
void UnescapeText(GBuffer& text);
void UnescapeWideText(GBuffer& text);

// Every CR LF pair, lone CR and lone LF becomes the platform line end.
void ConvertToPlatformLineEnds(GBuffer& text);
void ConvertToPlatformLineEndsWide(GBuffer& text);
// Every CR, LF, CR LF or LF CR becomes one substitution character (UTF-16).
void ReplaceLineEndsWide(GBuffer& text);

void SwapUTF16ByteOrder(GBuffer& text);
// Removes the first language escape sequence (0x001B ... 0x001B) of UTF-16 text.
void RemoveLanguageEscape(GBuffer& text);

// ---- Splitting, joining and trimming ----------------------------------------

void SplitBuffer(const GBuffer& text, const GTable<char>& separators, GTable<GBuffer>& parts, bool keepEmpty);
// Appends (parts is not emptied) the pieces between occurrences of separator.
void SplitBufferAt(const GBuffer& text, const GBuffer& separator, GTable<GBuffer>& parts, bool keepEmpty,
                   bool wide);
void JoinBuffers(const GTable<GBuffer>& parts, const GBuffer& separator, GBuffer& result);

void TrimLeadingWhiteSpace(GBuffer& text);
void TrimTrailingWhiteSpace(GBuffer& text);
void TrimTrailingZeros(GBuffer& text, bool wide);

// "#|" + parts joined by "|"; "|" and "#" inside parts get a "#" before them.
void JoinEscaped(const GTable<GBuffer>& parts, GBuffer& result);
void SplitEscaped(const GBuffer& text, GTable<GBuffer>& parts);

// ---- Numbers, conversion and other text --------------------------------------

// out = "%1.<precision>f" for precisions 0 to 99.
void MakeFixedFormat(int precision, GBuffer& out);
// Short fixed-point text: five fractional digits (more for small values),
// trailing zeros and a trailing point dropped.
void FormatNumber(GBuffer& out, bool trailingBlank, double value);

GBuffer ToUnicodeBytes(const char* text, GEncoding* encoding);
GBuffer ToUnicodeBytes(const GBuffer& bytes, GEncoding* encoding);

GBuffer ToRomanLower(unsigned n);
GBuffer ToRomanUpper(unsigned n);

// Cuts the content to 255 bytes and puts a length byte in front.
const char* MakePascalString(GBuffer& text);

// Bit k of a buffer is bit (k mod 8), from the least significant, of byte k / 8.
void CopyBits(const GBuffer& source, int sourceBit, int bitCount, GBuffer& dest, int destBit);

// Whether the whole text is a decimal number (optional sign, fraction, exponent).
bool IsNumberText(const GBuffer& text);

// ---- Hook slot --------------------------------------------------------------

class GHookObject
{
public:
    virtual ~GHookObject() = default;
};

GHookObject* GetHookObject();
void SetHookObject(GHookObject* object);
void SetDefaultHookObject(GHookObject* object);
