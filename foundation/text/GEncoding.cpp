/*
 * Supplies the conversions an encoding inherits when it defines only its own mapping to UTF-16,
 * and holds the state shared by all encodings: the built-in slots and the substitution character.
 * A default conversion first calls the object's own ToUnicode, then passes the result to the
 * installed Unicode encoding, which finishes the job. The Unicode slot must therefore be filled
 * before any of these defaults run. Slots hold counted references, and an exit handler lets go of
 * what is left in them.
 */
#include "foundation/text/GEncoding.h"

#include <cstdlib>
#include <cstring>

#include "foundation/core/GBuffer.h"
#include "foundation/core/GCharCode.h"
#include "foundation/core/GTable.h"
#include "foundation/text/GUnicodeEncoding.h"

namespace
{
char sSubstitutionChar = '@';

GEncoding* sBuiltIns[GEncoding::kBuiltInCount] = {};
bool sExitHandlerRegistered = false;

void ReleaseBuiltInsAtExit()
{
    for (int i = GEncoding::kBuiltInCount - 1; i >= 0; --i)
    {
        GEncoding* e = sBuiltIns[i];
        // The slot is emptied before the release, so a destructor that looks here finds null and
        // not an object being destroyed.
        sBuiltIns[i] = nullptr;
        if (e != nullptr)
            e->Release();
    }
}

GUnicodeEncoding* UnicodeTarget()
{
    return GUnicodeEncoding::GetInstance();
}

// Runs the two-step default: ToUnicode into a temporary, then `second` on it.
// The statuses are combined by OR; a failed first step gives 4 with out
// untouched.
template <typename Step> int TwoStep(GEncoding* self, const GBuffer& in, Step second)
{
    GBuffer utf16;
    int first = self->ToUnicode(in, UnicodeTarget(), utf16);
    if (first == GEncoding::kStatusFailed)
        return GEncoding::kStatusFailed;
    // The result is 1 only when both steps return 1: 1 | 1 stays 1, while 1 | 2 and 2 | 1 both
    // give 3.
    return first | second(utf16);
}
} // namespace

GEncoding::~GEncoding() = default;

int GEncoding::ToUTF8(const GBuffer& in, GUTF8Encoding* target, GBuffer& out)
{
    GBuffer utf16;
    int first = ToUnicode(in, UnicodeTarget(), utf16);
    if (first == kStatusFailed)
        return kStatusFailed;
    int second = GetUnicode()->ToUTF8(utf16, target, out);
    // Unlike the OR used by the other defaults, a partial first step followed by a complete second
    // one gives 2 here, not 3.
    return CombineStatus(first, second);
}

int GEncoding::ToMacRoman(const GBuffer& in, GMacRomanEncoding* target, GBuffer& out)
{
    return TwoStep(this, in, [&](const GBuffer& u) { return GetUnicode()->ToMacRoman(u, target, out); });
}

int GEncoding::ToASCII(const GBuffer& in, GASCIIEncoding* target, GBuffer& out)
{
    return TwoStep(this, in, [&](const GBuffer& u) { return GetUnicode()->ToASCII(u, target, out); });
}

int GEncoding::ToWinAnsi(const GBuffer& in, GWinAnsiEncoding* target, GBuffer& out)
{
    return TwoStep(this, in, [&](const GBuffer& u) { return GetUnicode()->ToWinAnsi(u, target, out); });
}

int GEncoding::ToCustom(const GBuffer& in, GCustomEncoding* target, GBuffer& out)
{
    return TwoStep(this, in, [&](const GBuffer& u) { return GetUnicode()->ToCustom(u, target, out); });
}

int GEncoding::ToPDFDoc(const GBuffer& in, GPDFDocEncoding* target, GBuffer& out)
{
    return TwoStep(this, in, [&](const GBuffer& u) { return GetUnicode()->ToPDFDoc(u, target, out); });
}

// Lets the Unicode encoding decide where characters begin and end, then converts each one back
// into this encoding. A text with even one substituted character is refused.
bool GEncoding::GetCharCodes(const GBuffer& in, GTable<GCharCode>& codes)
{
    codes.RemoveAll();
    GEncoding* unicode = GetUnicode();
    GBuffer utf16;
    if (ToUnicode(in, UnicodeTarget(), utf16) != kStatusComplete)
        return false;
    if (!unicode->GetCharCodes(utf16, codes))
        return false;

    GBuffer units;
    GBuffer tmp;
    for (int i = 0; i < codes.GetCount(); ++i)
    {
        codes[i].GetUTF16(units);
        if (ConvertFrom(units, unicode, tmp) != kStatusComplete)
        {
            // The table now mixes codes already converted with ones still in Unicode, so nothing
            // in it is usable.
            codes.RemoveAll();
            return false;
        }
        codes[i].Assign(tmp);
    }
    return true;
}

bool GEncoding::SplitBytes(const GBuffer& in, GTable<GCharCode>& codes)
{
    codes.RemoveAll();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(in.GetData());
    codes.SetCapacity(in.GetLength());
    for (int i = 0; i < in.GetLength(); ++i)
        codes.Append(GCharCode(p[i]));
    return true;
}

bool GEncoding::GetGlyphNameUnits(const GBuffer& glyphName, GBuffer& units)
{
    GCharCode unicodeCode;
    GetUnicode()->GetCharCode(glyphName, unicodeCode);
    // A name the Unicode encoding does not know leaves the code empty, which must not reach the
    // caller as text; units is then left as it was.
    if (!unicodeCode.IsValidUTF16())
        return false;
    unicodeCode.GetUTF16(units);
    return true;
}

bool GEncoding::IsNamed(const GBuffer& name)
{
    const GBuffer& mine = GetName();
    // Two empty names are equal without calling memcmp, which must not be given a null pointer
    // even for zero bytes.
    return mine.GetLength() == name.GetLength() &&
           (mine.GetLength() == 0 || std::memcmp(mine.GetData(), name.GetData(), mine.GetLength()) == 0);
}

void GEncoding::Normalize(GBuffer&) {}

size_t GEncoding::GetTextLength(const char* text)
{
    return text == nullptr ? 0 : std::strlen(text);
}

char GEncoding::GetSubstitutionChar()
{
    return sSubstitutionChar;
}

void GEncoding::SetSubstitutionChar(char c)
{
    sSubstitutionChar = c;
}

// The index is not checked, so it must be below kBuiltInCount. No reference is added for the
// caller.
GEncoding* GEncoding::GetBuiltIn(BuiltIn which)
{
    return sBuiltIns[which];
}

void GEncoding::SetBuiltIn(BuiltIn which, GEncoding* encoding)
{
    if (encoding != nullptr)
    {
        // Taking the new reference first matters when the same object is installed again:
        // releasing first could destroy it while it is being stored.
        encoding->AddRef();
        if (!sExitHandlerRegistered)
        {
            // Registered after the first encoding (and so the allocator) came
            // to life, so it runs before their static storage goes away.
            sExitHandlerRegistered = true;
            std::atexit(ReleaseBuiltInsAtExit);
        }
    }
    GEncoding* old = sBuiltIns[which];
    sBuiltIns[which] = encoding;
    if (old != nullptr)
        old->Release();
}

int GEncoding::CombineStatus(int first, int second)
{
    // Failure of the second step wins over everything. Otherwise (2, 1) gives 2, (1, 2) gives 2
    // and (1, 1) gives 1. A failed first step is expected to have returned before this call.
    if (second == kStatusFailed)
        return kStatusFailed;
    if (first != kStatusComplete && second == kStatusComplete)
        return kStatusPartial;
    return second;
}
