/*
 * Checks UTF-16 text, converts it to UTF-8, the Latin encodings and custom encodings, splits it
 * into character codes, composes it to form C, and translates between character codes and glyph
 * names. The Latin conversions share ConvertOut, which pairs a code table with a reverse table
 * built on first use. Glyph and compatibility queries read four file-wide hash tables that
 * InitGlyphTables builds and FreeGlyphTables drops. Outside that span the queries find nothing in
 * them, though LookUpGlyphName can still read numeric names such as "uni0041".
 */
#include "foundation/text/GUnicodeEncoding.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <unicode/unorm2.h>

#include "foundation/core/GBuffer.h"
#include "foundation/core/GCharCode.h"
#include "foundation/core/GHashTable.h"
#include "foundation/core/GTable.h"
#include "foundation/text/ParseHexNumber.h"
#include "foundation/text/GCustomEncoding.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/generated/GCodeTableData.h"
#include "foundation/text/generated/GCompatibilityData.h"
#include "foundation/text/generated/GGlyphListData.h"

namespace
{
using CodeToName = GHashTable<GCharCode, GBuffer>;
using CodeToNames = GHashTable<GCharCode, GTable<GBuffer>>;
using NameToCode = GHashTable<GBuffer, GCharCode>;
using CompatibilityMap = GHashTable<GCharCode, GCharCode>;

// Sized for the built-in data so that building them never grows them.
constexpr int kGlyphTableKeys = kGlyphListCount;
constexpr int kMultiNameKeys = 588;
constexpr int kCompatibilityKeys = kCompatibilityPairCount;

// These four are null until InitGlyphTables and again after FreeGlyphTables, and this code owns
// them. A code with one name sits in sCodeToName, a code with several in sCodeToNames, never in
// both.
CompatibilityMap* sCompatibilityMap = nullptr;
CodeToName* sCodeToName = nullptr;
CodeToNames* sCodeToNames = nullptr;
NameToCode* sNameToCode = nullptr;

const GBuffer& UnicodeName()
{
    static const GBuffer name = []
    {
        GBuffer b;
        b.AssignStatic("UnicodeEncoding");
        return b;
    }();
    return name;
}
// Builds the name during static initialisation instead of at the first GetName call.
[[maybe_unused]] const GBuffer& sNameAtLoad = UnicodeName();

// A null table counts as a miss, so queries need no check of their own that the tables exist. A
// hit points at the stored value, which InitGlyphTables uses to extend a list of names in place.
template <typename Key, typename Value> Value* LookUp(GHashTable<Key, Value>* table, const Key& key)
{
    return table == nullptr ? nullptr : table->FindValue(key);
}

unsigned short ReadUnit(const char* p)
{
    // The bytes may lie at an odd address, so they are copied rather than read through a cast
    // pointer. The unit comes out in machine byte order.
    unsigned short unit;
    std::memcpy(&unit, p, 2);
    return unit;
}

bool IsHighSurrogate(unsigned short u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}

bool IsLowSurrogate(unsigned short u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Byte of each character from 1 to 255 in the three Latin code tables; the
// first byte value carrying a character wins (U+0020 leads back to 0x20).
struct ReverseTables
{
    unsigned char macRoman[256];
    unsigned char winAnsi[256];
    unsigned char pdfDoc[256];

    // The zero fill matters: 0 means "no byte yet" to Enter and "no such character" to ConvertOut.
    ReverseTables() : macRoman{}, winAnsi{}, pdfDoc{}
    {
        for (int b = 0; b < 256; ++b)
        {
            Enter(macRoman, gMacRomanUnicode[b], b);
            // Bytes 0x7F to 0x9F stay out of the reverse table, so a character below U+0100 that
            // the WinAnsi table carries only there counts as not convertible.
            if (b < 0x7F || b > 0x9F)
                Enter(winAnsi, gWinAnsiUnicode[b], b);
            Enter(pdfDoc, gPDFDocUnicode[b], b);
        }
    }

    static void Enter(unsigned char* reverse, unsigned short u, int b)
    {
        if (u >= 1 && u <= 255 && reverse[u] == 0)
            reverse[u] = static_cast<unsigned char>(b);
    }
};

const ReverseTables& Reverse()
{
    static const ReverseTables tables;
    return tables;
}

// UTF-16 into one of the Latin code tables: one table access per unit below
// U+0100, a search of the table above.
int ConvertOut(const GBuffer& in, GBuffer& out, const unsigned short* table, const unsigned char* reverse,
               bool winAnsi)
{
    // Tells ConvertToBytes whether the unit has a byte. Byte 0 stands for "none", so U+0000 is
    // refused as well.
    auto toByte = [&](unsigned short u, unsigned char& byte)
    {
        if (u < 256)
        {
            byte = reverse[u];
        }
        else if (winAnsi && u == 0x2022)
        {
            // A fixed answer, because the search below would return whichever byte first carries
            // U+2022 in the table.
            byte = 0x95;
        }
        else
        {
            // Without a match byte keeps its incoming value, so a miss is reported only if the
            // caller hands it in as 0.
            for (int b = 0; b < 256; ++b)
            {
                if (table[b] == u)
                {
                    byte = static_cast<unsigned char>(b);
                    break;
                }
            }
        }
        return byte != 0;
    };
    return GUnicodeEncoding::ConvertToBytes(in, out, toByte);
}

bool FindName(const GBuffer& name, GCharCode& code)
{
    // On a miss code is left as it was; callers that need it empty clear it first.
    const GCharCode* found = LookUp(sNameToCode, name);
    if (found == nullptr)
        return false;
    code = *found;
    return true;
}

// "uniXXXX" (exactly 7 characters) or "uXXXX" to "uXXXXXX".
bool ReadNumberName(const GBuffer& name, GCharCode& code)
{
    // "uni0041" gives the digits 0041 and so U+0041; "u1F600" gives 1F600. The "uni" form has to
    // be tested first, because seven characters starting with "u" also fit the second form, which
    // would try to read "ni0041" as hex.
    const int length = name.GetLength();
    const char* p = name.GetData();
    GBuffer digits;
    if (length == 7 && std::memcmp(p, "uni", 3) == 0)
        digits.Borrow(p + 3, 4);
    else if (length >= 5 && length <= 7 && p[0] == 'u')
        digits.Borrow(p + 1, length - 1);
    else
        return false;
    unsigned long value = 0;
    if (!ParseHexNumber(digits, value))
        return false;
    return code.SetUnicode(static_cast<unsigned int>(value));
}

// A ligature name: the name without its "_" when that is a glyph name,
// otherwise the characters of its components in order.
bool ReadLigatureName(const GBuffer& name, GCharCode& code)
{
    const int length = name.GetLength();
    const char* p = name.GetData();
    GBuffer joined;
    joined.Reserve(length);
    // For "f_f_i" this builds "ffi". If the glyph list has that name, its single code is used;
    // otherwise the result is the units of "f", "f" and "i" in a row.
    for (int i = 0; i < length; ++i)
        if (p[i] != '_')
            joined += p[i];
    if (FindName(joined, code))
        return true;

    GBuffer units;
    GBuffer componentUnits;
    GBuffer component;
    GCharCode character;
    int start = 0;
    while (start < length)
    {
        int end = start;
        while (end < length && p[end] != '_')
            ++end;
        // Empty components, from a leading, trailing or doubled "_", are skipped rather than
        // refused.
        if (end > start)
        {
            component.Borrow(p + start, end - start);
            // One component that is neither listed nor numeric fails the whole name; code is still
            // untouched at that point.
            if (!FindName(component, character) && !ReadNumberName(component, character))
                return false;
            character.GetUTF16(componentUnits);
            units += componentUnits;
            // A character code holds at most 255 bytes.
            if (units.GetLength() > 254)
                return false;
        }
        start = end + 1;
    }
    // A name made of nothing but "_" ends up here and fails instead of giving an empty code.
    if (units.GetLength() == 0)
        return false;
    code.SetUTF16(units);
    return true;
}

// True for "a" followed by digits alone, such as "a12". A lone "a" passes too, as the loop then
// has nothing to reject.
bool IsANumber(const GBuffer& name)
{
    const int length = name.GetLength();
    const char* p = name.GetData();
    if (length == 0 || p[0] != 'a')
        return false;
    for (int i = 1; i < length; ++i)
        if (p[i] < '0' || p[i] > '9')
            return false;
    return true;
}

// The preferred name of a code comes first: a real glyph name before a
// dingbat number, else the shorter name.
void InsertByPreference(GTable<GBuffer>& names, const GBuffer& name)
{
    // The table must already hold a name. This reference points into it, so the decision is
    // complete before Insert or Append moves anything.
    const GBuffer& first = names[0];
    const bool firstIsNumber = IsANumber(first);
    const bool nameIsNumber = IsANumber(name);
    bool goesFirst;
    // With "a12" in front, "checkmark" goes first although it is longer. Between two names of the
    // same kind, "Delta" (5) goes before "increment" (9); at equal length the earlier entry stays
    // in front.
    if (firstIsNumber != nameIsNumber)
        goesFirst = firstIsNumber;
    else
        goesFirst = name.GetLength() < first.GetLength();
    if (goesFirst)
        names.Insert(0, name);
    else
        names.Append(name);
}

GCharCode CodeOfRecord(unsigned int value)
{
    // A value above 0xFFFF becomes a four-byte code, the length GetCharCodes gives a surrogate
    // pair.
    return value <= 0xFFFF ? GCharCode(static_cast<unsigned short>(value)) : GCharCode(value, 4);
}
} // namespace

GUnicodeEncoding::~GUnicodeEncoding() = default;

// Refuses an odd byte count, a zero unit and an unpaired surrogate. Empty text is valid.
bool GUnicodeEncoding::IsValid(const GBuffer& bytes)
{
    const int length = bytes.GetLength();
    if ((length % 2) != 0)
        return false;
    const char* p = bytes.GetData();
    const int units = length / 2;
    for (int i = 0; i < units; ++i)
    {
        const unsigned short u = ReadUnit(p + 2 * i);
        if (u == 0 || IsLowSurrogate(u))
            return false;
        if (IsHighSurrogate(u))
        {
            if (i + 1 >= units || !IsLowSurrogate(ReadUnit(p + 2 * (i + 1))))
                return false;
            // Steps over the low half, which the next turn would otherwise refuse as unpaired.
            ++i;
        }
    }
    return true;
}

int GUnicodeEncoding::ConvertFrom(const GBuffer& in, GEncoding* source, GBuffer& out)
{
    return source->ToUnicode(in, this, out);
}

int GUnicodeEncoding::ToUnicode(const GBuffer& in, GUnicodeEncoding*, GBuffer& out)
{
    // Nothing is checked: an odd length or a lone surrogate passes through and still counts as
    // complete. Callers that care use IsValid.
    out = in;
    return kStatusComplete;
}

int GUnicodeEncoding::ToUTF8(const GBuffer& in, GUTF8Encoding*, GBuffer& out)
{
    return GUTF8Encoding::FromUTF16(in, out);
}

int GUnicodeEncoding::ToMacRoman(const GBuffer& in, GMacRomanEncoding*, GBuffer& out)
{
    return ConvertToMacRoman(in, out);
}

int GUnicodeEncoding::ToASCII(const GBuffer& in, GASCIIEncoding*, GBuffer& out)
{
    return ConvertToASCII(in, out);
}

int GUnicodeEncoding::ToWinAnsi(const GBuffer& in, GWinAnsiEncoding*, GBuffer& out)
{
    return ConvertToWinAnsi(in, out);
}

int GUnicodeEncoding::ToCustom(const GBuffer& in, GCustomEncoding* target, GBuffer& out)
{
    // The mapping belongs to the custom encoding, so target must not be null here, whereas the
    // Latin conversions ignore theirs.
    return target->FromUnicode(in, out);
}

int GUnicodeEncoding::ToPDFDoc(const GBuffer& in, GPDFDocEncoding*, GBuffer& out)
{
    return ConvertToPDFDoc(in, out);
}

int GUnicodeEncoding::ConvertToASCII(const GBuffer& utf16, GBuffer& out)
{
    return ConvertToBytes(utf16, out,
                          [](unsigned short u, unsigned char& byte)
                          {
                              // The cast keeps the low eight bits, so U+0141 puts 0x41 into byte;
                              // the range test on the whole unit is what rejects it.
                              byte = static_cast<unsigned char>(u);
                              return u >= 7 && u <= 127;
                          });
}

int GUnicodeEncoding::ConvertToMacRoman(const GBuffer& utf16, GBuffer& out)
{
    return ConvertOut(utf16, out, gMacRomanUnicode, Reverse().macRoman, false);
}

int GUnicodeEncoding::ConvertToWinAnsi(const GBuffer& utf16, GBuffer& out)
{
    return ConvertOut(utf16, out, gWinAnsiUnicode, Reverse().winAnsi, true);
}

int GUnicodeEncoding::ConvertToPDFDoc(const GBuffer& utf16, GBuffer& out)
{
    return ConvertOut(utf16, out, gPDFDocUnicode, Reverse().pdfDoc, false);
}

// All or nothing: one bad unit empties codes and returns false, so a caller never sees the codes
// of half a text.
bool GUnicodeEncoding::GetCharCodes(const GBuffer& in, GTable<GCharCode>& codes)
{
    codes.RemoveAll();
    const int length = in.GetLength();
    if ((length % 2) != 0)
        return false;
    const char* p = in.GetData();
    const int units = length / 2;
    GCharCode code;
    for (int i = 0; i < units; ++i)
    {
        const unsigned short u = ReadUnit(p + 2 * i);
        bool valid = u != 0 && !IsLowSurrogate(u);
        if (valid && IsHighSurrogate(u))
        {
            // A high surrogate in last place gets 0 as its partner, which is no low surrogate, so
            // it fails without reading past the end.
            const unsigned short low = i + 1 < units ? ReadUnit(p + 2 * (i + 1)) : 0;
            valid = IsLowSurrogate(low);
            if (valid)
            {
                // The pair D83D DE00 becomes the four-byte code 0xD83DDE00, high half first.
                code.Set((static_cast<unsigned int>(u) << 16) | low, 4);
                ++i;
            }
        }
        else if (valid)
        {
            code.Set(u);
        }
        if (!valid)
        {
            codes.RemoveAll();
            return false;
        }
        codes.Append(code);
    }
    return true;
}

bool GUnicodeEncoding::GetGlyphName(const GCharCode& code, GBuffer& name)
{
    GTable<GBuffer> names;
    GetGlyphNames(code, names);
    if (names.GetCount() == 0)
    {
        name.SetLength(0);
        return false;
    }
    // InsertByPreference keeps the preferred name at index 0.
    name = names[0];
    return true;
}

void GUnicodeEncoding::GetCharCode(const GBuffer& glyphName, GCharCode& code)
{
    LookUpGlyphName(glyphName, code);
}

void GUnicodeEncoding::LookUpGlyphName(const GBuffer& glyphName, GCharCode& code)
{
    // The readings run from most to least specific: listed name, numeric name, ligature, then the
    // name without its suffix. A listed name therefore wins even if it could also be read as a
    // number.
    code.Clear();
    if (FindName(glyphName, code))
        return;
    // The later attempts write here, so one that fails cannot leave a partial result in code.
    GCharCode found;
    if (ReadNumberName(glyphName, found))
    {
        code = found;
        return;
    }
    const char* p = glyphName.GetData();
    const int length = glyphName.GetLength();
    if (length > 0 && std::memchr(p, '_', static_cast<size_t>(length)) != nullptr)
    {
        if (ReadLigatureName(glyphName, found))
        {
            code = found;
            return;
        }
    }
    // A suffix such as ".sc" or ".alt": the name before the first "." counts.
    const void* dot = length > 1 ? std::memchr(p + 1, '.', static_cast<size_t>(length - 1)) : nullptr;
    // The search for "." starts at the second character, so ".notdef" is not cut down to an empty
    // base. "f_i.alt", whose component "i.alt" normally fails above, gets a second try here as
    // "f_i". A base without "_" is looked up in the list alone, not read as a number.
    if (dot != nullptr)
    {
        GBuffer base;
        base.Borrow(p, static_cast<int>(static_cast<const char*>(dot) - p));
        if (FindName(base, found) || (std::memchr(p, '_', static_cast<size_t>(base.GetLength())) != nullptr &&
                                      ReadLigatureName(base, found)))
        {
            code = found;
            return;
        }
    }
    code.Clear();
}

const GBuffer& GUnicodeEncoding::GetName() const
{
    return UnicodeName();
}

void GUnicodeEncoding::Normalize(GBuffer& text)
{
    NormalizeComposed(text);
}

// Returns bytes, not units, without the terminator: "AB" gives 4. The text must end in a zero
// unit, since nothing else stops the loop; null gives 0.
size_t GUnicodeEncoding::GetTextLength(const char* text)
{
    if (text == nullptr)
        return 0;
    size_t units = 0;
    while (ReadUnit(text + 2 * units) != 0)
        ++units;
    return 2 * units;
}

void GUnicodeEncoding::GetGlyphNames(const GCharCode& code, GTable<GBuffer>& names)
{
    LookUpGlyphNames(code, names);
}

void GUnicodeEncoding::LookUpGlyphNames(const GCharCode& code, GTable<GBuffer>& names)
{
    names.RemoveAll();
    // Four-byte codes get no names, even though a listed name may lead to such a code.
    if (code.GetLength() != 1 && code.GetLength() != 2)
        return;
    if (const GBuffer* name = LookUp(sCodeToName, code))
    {
        names.Append(*name);
        return;
    }
    if (const GTable<GBuffer>* all = LookUp(sCodeToNames, code))
        names = *all;
}

bool GUnicodeEncoding::GetCompatibilityMapping(const GCharCode& code, GCharCode& mapping)
{
    // On a miss mapping keeps its old value.
    const GCharCode* found = LookUp(sCompatibilityMap, code);
    if (found == nullptr)
        return false;
    mapping = *found;
    return true;
}

void GUnicodeEncoding::NormalizeComposed(GBuffer& text)
{
    // Form C through ICU, as the platform's encodings normalise.
    const int units = text.GetLength() / 2;
    if (units == 0)
        return;
    UErrorCode error = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&error);
    if (U_FAILURE(error))
        return;
    std::vector<UChar> source(static_cast<size_t>(units));
    std::memcpy(source.data(), text.GetData(), static_cast<size_t>(units) * 2);
    // Text already in form C leaves here, before any output is allocated.
    if (unorm2_isNormalized(nfc, source.data(), units, &error) && U_SUCCESS(error))
        return;
    // ICU functions do nothing when handed a failed status, so it is reset before each call.
    error = U_ZERO_ERROR;
    // A dry run without a buffer: ICU returns the length it needs and reports an overflow, which
    // is the expected outcome here. For "e" plus U+0301 it returns 1, the unit U+00E9.
    const int32_t needed = unorm2_normalize(nfc, source.data(), units, nullptr, 0, &error);
    if (error != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(error))
        return;
    std::vector<UChar> result(static_cast<size_t>(needed) + 1);
    error = U_ZERO_ERROR;
    const int32_t length = unorm2_normalize(nfc, source.data(), units, result.data(),
                                            static_cast<int32_t>(result.size()), &error);
    // Until the final Swap text is untouched, so any ICU failure leaves the caller's text as it
    // was.
    if (U_FAILURE(error))
        return;
    // An odd last byte is not part of any unit; it stays where it was.
    GBuffer normalized(result.data(), length * 2);
    if ((text.GetLength() % 2) != 0)
        normalized += text.GetData()[text.GetLength() - 1];
    text.Swap(normalized);
}

void GUnicodeEncoding::InitGlyphTables()
{
    // Runs ahead of the check below so that the Latin reverse tables are built now rather than
    // during the first conversion.
    Reverse();
    // sNameToCode stands for all four tables: a repeated call changes nothing, and a call after
    // FreeGlyphTables builds them again.
    if (sNameToCode != nullptr)
        return;

    sCompatibilityMap = new CompatibilityMap(kCompatibilityKeys);
    GBuffer units;
    GCharCode mapping;
    // Both data arrays end with a record whose pointer is null, not at a count.
    for (const GCompatibilityPair* pair = gCompatibilityPairs; pair->mapping != nullptr; ++pair)
    {
        units.SetLength(0);
        for (const char16_t* u = pair->mapping; *u != 0; ++u)
            units.AppendWideChar(static_cast<unsigned short>(*u));
        mapping.SetUTF16(units);
        sCompatibilityMap->Set(GCharCode(static_cast<unsigned short>(pair->key)), mapping);
    }

    sCodeToName = new CodeToName(kGlyphTableKeys);
    sNameToCode = new NameToCode(kGlyphTableKeys);
    sCodeToNames = new CodeToNames(kMultiNameKeys);
    GBuffer name;
    for (const GGlyphListRecord* record = gGlyphList; record->name != nullptr; ++record)
    {
        const GCharCode code = CodeOfRecord(record->code);
        name.AssignStatic(record->name);
        sNameToCode->Set(name, code);

        // A code's first name goes to sCodeToName. The second moves both names to sCodeToNames,
        // and later ones join them there through InsertByPreference.
        if (GBuffer* only = LookUp(sCodeToName, code))
        {
            GTable<GBuffer> names;
            // The old name has to be copied before Remove, because only points into the table it
            // is removed from.
            names.Append(*only);
            InsertByPreference(names, name);
            sCodeToNames->Set(code, names);
            // LookUpGlyphNames asks sCodeToName first, so an entry left here would hide the full
            // list.
            sCodeToName->Remove(code);
        }
        else if (GTable<GBuffer>* names = LookUp(sCodeToNames, code))
        {
            InsertByPreference(*names, name);
        }
        else
        {
            sCodeToName->Set(code, name);
        }
    }
}

void GUnicodeEncoding::FreeGlyphTables()
{
    // Setting the pointers to null makes later queries miss and lets InitGlyphTables start afresh.
    // Pointers obtained from GetNameTable are invalid from here on.
    delete sCodeToName;
    sCodeToName = nullptr;
    delete sCodeToNames;
    sCodeToNames = nullptr;
    delete sNameToCode;
    sNameToCode = nullptr;
    delete sCompatibilityMap;
    sCompatibilityMap = nullptr;
}

GHashTable<GBuffer, GCharCode>* GUnicodeEncoding::GetNameTable()
{
    // The table stays owned here; callers must not delete it, and get null while the tables are
    // not built.
    return sNameToCode;
}

bool GUnicodeEncoding::HasGlyphName(const GBuffer& name)
{
    // Tests the list alone, so a name that LookUpGlyphName resolves by number, ligature or suffix
    // can still give false.
    return LookUp(sNameToCode, name) != nullptr;
}

GUnicodeEncoding* GUnicodeEncoding::GetInstance()
{
    return static_cast<GUnicodeEncoding*>(GetBuiltIn(kBuiltInUnicode));
}

void GUnicodeEncoding::SetInstance(GUnicodeEncoding* encoding)
{
    SetBuiltIn(kBuiltInUnicode, encoding);
}
