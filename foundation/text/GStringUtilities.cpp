/*
 * Helpers on texts for splitting, joining, replacing, trimming, quoting, comparing, matching,
 * unique naming, and turning raw bytes into text and back. The editing helpers take a UTF-16 copy
 * of the text in a byte buffer, change the buffer and hand it back, so an edited text ends up in
 * UTF-16 whatever its encoding was. Positions and counts in the helpers are UTF-16 units, while
 * buffer calls such as Erase, Append and SetLength take bytes, hence the factors of two. Decoding
 * and encoding both walk an ordered list of encodings and take the first that fits. The one state
 * kept between calls is a pair of collators, made once.
 */
#include "foundation/text/GStringUtilities.h"

#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/text/GBufferText.h"
#include "foundation/text/GEncoding.h"
#include "foundation/text/GPlatformEncoding.h"
#include "foundation/text/GRegExp.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace
{

GEncoding* Unicode()
{
    return GEncoding::GetUnicode();
}

GEncoding* BuiltIn(GEncoding::BuiltIn which)
{
    return GEncoding::GetBuiltIn(which);
}

// The UTF-16 units of a text (a copy; the text itself is left alone).
GBuffer Units(const GString& text)
{
    return text.GetBytes(Unicode());
}

int UnitCount(const GBuffer& units)
{
    return units.GetLength() / 2;
}

// The index is in units and is not checked; callers keep it below UnitCount. Copying the two bytes
// avoids relying on the alignment of the byte buffer.
unsigned short UnitAt(const GBuffer& units, int index)
{
    unsigned short unit;
    std::memcpy(&unit, units.GetData() + 2 * index, 2);
    return unit;
}

GString FromUnits(GBuffer&& units)
{
    return GString(std::move(units), Unicode());
}

// Start and count are units. A count of 0 or less gives empty UTF-16 text, not the "no text" state
// of a default-constructed GString.
GString FromUnits(const GBuffer& units, int start, int count)
{
    GBuffer piece;
    if (count > 0)
        piece.Assign(units.GetData() + 2 * start, 2 * count);
    return FromUnits(std::move(piece));
}

void AppendAsciiUnits(GBuffer& units, const char* text)
{
    // The cast keeps a char above 127 from being sign-extended to a unit such as 0xFFE9.
    for (; *text != 0; ++text)
        units.AppendWideChar(static_cast<unsigned char>(*text));
}

// Applies a function on UTF-16 units to a text in place.
template <typename Function> void RewriteUnits(GString& text, Function function)
{
    // The function works on a copy and the text is assigned only afterwards, so a function that
    // throws leaves the text as it was.
    GBuffer units = Units(text);
    function(units);
    text.Assign(std::move(units), Unicode());
}

bool IsDigitUnit(unsigned short unit)
{
    // Only ASCII digits count, so unit - '0' is a valid digit value wherever this test has passed.
    return unit >= '0' && unit <= '9';
}

int FirstDigit(const GBuffer& units)
{
    const int count = UnitCount(units);
    for (int i = 0; i < count; ++i)
        if (IsDigitUnit(UnitAt(units, i)))
            return i;
    return -1;
}

// Compares the digit runs starting at ia and ib by value (any length; no
// overflow) and sets the ends of the runs.
int CompareDigitRuns(const GBuffer& a, int ia, int& endA, const GBuffer& b, int ib, int& endB)
{
    const int countA = UnitCount(a);
    const int countB = UnitCount(b);
    endA = ia;
    while (endA < countA && IsDigitUnit(UnitAt(a, endA)))
        ++endA;
    endB = ib;
    while (endB < countB && IsDigitUnit(UnitAt(b, endB)))
        ++endB;
    // Leading zeros are skipped, but the last digit is kept, so "000" is compared as "0" and not
    // as an empty run.
    int sa = ia;
    while (sa < endA - 1 && UnitAt(a, sa) == '0')
        ++sa;
    int sb = ib;
    while (sb < endB - 1 && UnitAt(b, sb) == '0')
        ++sb;
    // Without leading zeros the longer run is the larger number: "007" against "12" leaves one
    // digit against two and gives -1. Runs of equal length are decided by their first differing
    // digit.
    if (endA - sa != endB - sb)
        return (endA - sa) < (endB - sb) ? -1 : 1;
    for (; sa < endA; ++sa, ++sb)
    {
        const unsigned short ua = UnitAt(a, sa);
        const unsigned short ub = UnitAt(b, sb);
        if (ua != ub)
            return ua < ub ? -1 : 1;
    }
    return 0;
}

// The integer whose decimal form the units are exactly ("-" allowed, no
// leading zeros, blanks or plus sign), if they are one that fits 32 bits.
bool ParseCanonicalInt(const GBuffer& units, int start, int end, long long& value)
{
    int p = start;
    bool negative = false;
    if (p < end && UnitAt(units, p) == '-')
    {
        negative = true;
        ++p;
    }
    // At least one character must follow the sign. The limit of ten keeps the sum below far inside
    // a long long, so the 32-bit range can be tested at the end.
    if (p >= end || end - p > 10)
        return false;
    // Rejects "007" and "-0", which would not be printed that way from an integer; a plain "0"
    // passes.
    if (UnitAt(units, p) == '0' && (end - p > 1 || negative))
        return false;
    value = 0;
    for (; p < end; ++p)
    {
        const unsigned short unit = UnitAt(units, p);
        if (!IsDigitUnit(unit))
            return false;
        value = value * 10 + (unit - '0');
    }
    if (negative)
        value = -value;
    return value >= INT32_MIN && value <= INT32_MAX;
}

// Gives a new collator that the caller owns, or null when ICU cannot create or configure one.
icu::Collator* MakeCollator(bool caseSensitive)
{
    // The C and POSIX locales name no language; their collation sorts every
    // capital before every small letter, so they take the root order.
    icu::Locale locale = icu::Locale::getDefault();
    if (std::strcmp(locale.getVariant(), "POSIX") == 0)
        locale = icu::Locale::getRoot();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !collator)
        return nullptr;
    // Non-literal: canonically equivalent texts compare equal.
    collator->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);
    // Secondary strength ignores case but still tells accented letters from plain ones; tertiary
    // strength adds the case difference.
    collator->setStrength(caseSensitive ? icu::Collator::TERTIARY : icu::Collator::SECONDARY);
    return U_FAILURE(status) ? nullptr : collator.release();
}

// Both collators are built on the first call, with the default locale of that moment, and are kept
// until the process ends. A later change of the default locale has no effect, and a failed
// creation stays null and is not retried. call_once makes the first use from several threads well
// defined.
const icu::Collator* GetCollator(bool caseSensitive)
{
    static std::once_flag once;
    static icu::Collator* collators[2] = {nullptr, nullptr};
    std::call_once(once,
                   []
                   {
                       collators[0] = MakeCollator(false);
                       collators[1] = MakeCollator(true);
                   });
    return collators[caseSensitive ? 1 : 0];
}

void TrimUnitsLeading(GBuffer& units)
{
    const int count = UnitCount(units);
    int n = 0;
    while (n < count && IsWhiteSpace(UnitAt(units, n)))
        ++n;
    if (n > 0)
        units.Erase(0, 2 * n);
}

void TrimUnitsTrailing(GBuffer& units)
{
    int count = UnitCount(units);
    while (count > 0 && IsWhiteSpace(UnitAt(units, count - 1)))
        --count;
    units.SetLength(2 * count);
}

// The order is the order of preference, since DecodeText and EncodeText stop at the first encoding
// that fits. Platform encodings that are null are left out.
void DefaultEncodings(GTable<GEncoding*>& list)
{
    GEncoding* const defaults[] = {
        BuiltIn(GEncoding::kBuiltInASCII),    BuiltIn(GEncoding::kBuiltInWinAnsi),
        BuiltIn(GEncoding::kBuiltInMacRoman), GPlatformEncoding::GetSystemEncoding(),
        BuiltIn(GEncoding::kBuiltInPDFDoc),   GPlatformEncoding::GetShiftJISEncoding(),
    };
    for (GEncoding* encoding : defaults)
        if (encoding != nullptr)
            list.Append(encoding);
}

bool Accepts(GEncoding* encoding, const GBuffer& bytes)
{
    return encoding != nullptr && encoding->IsValid(bytes);
}

} // namespace

// With keepEmpty "a,,b" gives "a", "" and "b", without it "a" and "b". An empty separator never
// splits, so the whole text becomes one part. The table is cleared before the text is read, so
// neither text nor separator may be one of its elements.
void SplitString(const GString& text, const GString& separator, GTable<GString>& parts, bool keepEmpty)
{
    parts.RemoveAll();
    if (text.IsEmpty() && !keepEmpty)
        return;
    const GBuffer units = Units(text);
    const GBuffer separatorUnits = Units(separator);
    const int count = UnitCount(units);
    const int separatorCount = UnitCount(separatorUnits);
    int pos = 0;
    if (separatorCount > 0)
    {
        int found = units.Find(separatorUnits, 0, true);
        while (found >= 0)
        {
            if (keepEmpty || found > pos)
                parts.Append(FromUnits(units, pos, found - pos));
            pos = found + separatorCount;
            // At the end of the text the search stops; with keepEmpty the code below then adds the
            // empty part after a closing separator, so "a," gives "a" and "".
            found = pos < count ? units.Find(separatorUnits, pos, true) : -1;
        }
    }
    if (keepEmpty || count > pos)
        parts.Append(FromUnits(units, pos, count - pos));
}

GString JoinStrings(const GTable<GString>& parts, const GString& separator)
{
    const int count = parts.GetCount();
    if (count == 0)
        return GString();
    // A single part is returned as it is, in its own encoding; two or more parts give UTF-16, and
    // no parts give no text.
    if (count == 1)
        return parts[0];
    const GBuffer separatorUnits = Units(separator);
    GBuffer units = Units(parts[0]);
    for (int i = 1; i < count; ++i)
    {
        units += separatorUnits;
        units += Units(parts[i]);
    }
    return FromUnits(std::move(units));
}

// The pairs are applied one after another, each to the result of the one before, so their order
// matters: a to b followed by b to c turns "a" into "c".
void ReplaceStrings(GString& text, const GTable<GReplacementPair>& pairs)
{
    text.ConvertToUnicode();
    const int count = pairs.GetCount();
    for (int i = 0; i < count; ++i)
    {
        // An empty search text has no occurrence to replace, so the pair is passed over.
        if (pairs[i].mFind.IsEmpty())
            continue;
        text.ReplaceAll(0, pairs[i].mFind, pairs[i].mReplace);
    }
}

bool IsWhiteSpace(char c)
{
    return c == 8 || c == 9 || c == 10 || c == 11 || c == 13 || c == 32;
}

// Holds the same codes as the char overload, so a change belongs in both. Both trimming functions
// depend on this one.
bool IsWhiteSpace(unsigned short unit)
{
    return unit == 8 || unit == 9 || unit == 10 || unit == 11 || unit == 13 || unit == 32;
}

void TrimLeadingWhiteSpace(GString& text)
{
    RewriteUnits(text, TrimUnitsLeading);
}

void TrimTrailingWhiteSpace(GString& text)
{
    RewriteUnits(text, TrimUnitsTrailing);
}

void EscapeString(GString& text)
{
    RewriteUnits(text, [](GBuffer& units) { EscapeWideText(units); });
}

void UnescapeString(GString& text)
{
    RewriteUnits(text, [](GBuffer& units) { UnescapeWideText(units); });
}

void QuoteString(GString& text)
{
    RewriteUnits(text,
                 [](GBuffer& units)
                 {
                     // Escaping comes before the enclosing quotes are added; otherwise they would
                     // be part of the text being escaped.
                     EscapeWideText(units);
                     GBuffer quoted;
                     // Four bytes more for the two quote units.
                     quoted.Reserve(units.GetLength() + 4);
                     quoted.AppendWideChar('"');
                     quoted += units;
                     quoted.AppendWideChar('"');
                     units = std::move(quoted);
                 });
}

void ReplaceLineEnds(GString& text)
{
    RewriteUnits(text, [](GBuffer& units) { ReplaceLineEndsWide(units); });
}

bool EqualsIgnoreCase(const GString& a, const GString& b)
{
    // ToLower works in place, so copies are lowered and the operands stay unchanged. The mapping
    // is one-to-one, so "ß" does not equal "SS".
    GString lowerA(a);
    GString lowerB(b);
    lowerA.ToLower();
    lowerB.ToLower();
    return lowerA == lowerB;
}

// Only a rough check of form: no blank anywhere, and the first "@" neither at the start nor at the
// end. "a@b" passes, "@b" and "a@" do not. The loop runs on past the "@" because a later blank
// must still reject the text.
bool IsEmailAddress(const GString& text)
{
    const GBuffer units = Units(text);
    const int count = UnitCount(units);
    int at = -1;
    for (int i = 0; i < count; ++i)
    {
        const unsigned short unit = UnitAt(units, i);
        if (unit == ' ')
            return false;
        if (unit == '@' && at < 0)
            at = i;
    }
    return at > 0 && at < count - 1;
}

// Gives -1, 0 or 1 by the collation of the default locale; 0 means equal at the chosen strength,
// not necessarily identical units.
int CompareLocalized(const GString& a, const GString& b, bool caseSensitive)
{
    const GBuffer unitsA = Units(a);
    const GBuffer unitsB = Units(b);
    const icu::UnicodeString textA(reinterpret_cast<const char16_t*>(unitsA.GetCString()), UnitCount(unitsA));
    const icu::UnicodeString textB(reinterpret_cast<const char16_t*>(unitsB.GetCString()), UnitCount(unitsB));
    const icu::Collator* collator = GetCollator(caseSensitive);
    if (collator == nullptr)
    {
        // Without a collator the order falls back to plain UTF-16 unit values, where caseSensitive
        // has no influence.
        const int order = textA.compare(textB);
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = collator->compare(textA, textB, status);
    if (result == UCOL_LESS)
        return -1;
    return result == UCOL_GREATER ? 1 : 0;
}

bool MatchText(const GString& pattern, const GString& text, bool ignoreCase, bool partial, bool invert,
               bool regularExpression)
{
    // Copies, because lowering the case and the non-const Find below change a text in place.
    GString p(pattern);
    GString t(text);
    if (ignoreCase)
    {
        p.ToLower();
        t.ToLower();
    }
    bool result = false;
    if (regularExpression)
    {
        GEncoding* utf8 = BuiltIn(GEncoding::kBuiltInUTF8);
        const GBuffer patternBytes = p.GetBytes(utf8);
        const GBuffer textBytes = t.GetBytes(utf8);
        try
        {
            result =
                partial ? GRegExp::Search(textBytes, patternBytes) : GRegExp::Match(textBytes, patternBytes);
        }
        catch (const GException&)
        {
            result = false; // an invalid pattern matches nothing
        }
    }
    else if (partial)
    {
        result = t.Find(p, 0) >= 0;
    }
    else
    {
        result = (p == t);
    }
    // Inversion comes last and covers every path, so an invalid regular expression gives true when
    // invert is set.
    return invert ? !result : result;
}

// Orders "file9" before "file10": the prefixes match and 9 is less than 10 by value. "a01" and
// "a1" are equal here, neither being less than the other.
bool NaturalLess(const GString& a, const GString& b)
{
    GBuffer unitsA = Units(a);
    GBuffer unitsB = Units(b);
    // Each equal prefix and digit run is dropped and the rests compared again.
    for (;;)
    {
        const int ia = FirstDigit(unitsA);
        const int ib = FirstDigit(unitsB);
        // Numbers are compared only when both texts have their first digit at the same place after
        // the same prefix. In any other case the plain order of the remaining units decides.
        if (ia < 0 || ia != ib ||
            std::memcmp(unitsA.GetData(), unitsB.GetData(), 2 * static_cast<size_t>(ia)) != 0)
            return FromUnits(std::move(unitsA)).Compare(FromUnits(std::move(unitsB))) < 0;
        int endA = 0;
        int endB = 0;
        const int order = CompareDigitRuns(unitsA, ia, endA, unitsB, ib, endB);
        if (order != 0)
            return order < 0;
        // At least one digit is removed from each side per pass, so the loop ends.
        unitsA.Erase(0, 2 * endA);
        unitsB.Erase(0, 2 * endB);
    }
}

// Turns "Report" into "Report (2)" and "Report (2)" into "Report (3)". It only proposes the next
// name; a caller that needs an unused one has to test the result and call again.
void MakeUniqueName(GString& name, int maxLength)
{
    const GBuffer units = Units(name);
    const int count = UnitCount(units);
    GBuffer suffix;
    AppendAsciiUnits(suffix, " (2)");
    int baseLength = count;
    if (count >= 4 && UnitAt(units, count - 1) == ')')
    {
        int open = -1;
        // The search starts two units before the closing bracket, so at least one character lies
        // between the brackets. The nearest opening bracket wins.
        for (int i = count - 3; i >= 0; --i)
        {
            if (UnitAt(units, i) == '(')
            {
                open = i;
                break;
            }
        }
        long long value = 0;
        if (open >= 0 && ParseCanonicalInt(units, open + 1, count - 1, value))
        {
            suffix.SetLength(0);
            char digits[32];
            std::snprintf(digits, sizeof digits, "(%lld)", value + 1);
            AppendAsciiUnits(suffix, digits);
            baseLength = open;
        }
    }
    const int suffixLength = UnitCount(suffix);
    // A maxLength of 0 means no limit. Otherwise the base is shortened and the suffix kept whole:
    // "Report" with a limit of 8 becomes "Repo (2)". A limit shorter than the suffix throws,
    // before name is changed.
    if (maxLength != 0 && static_cast<long long>(baseLength) + suffixLength > maxLength)
    {
        baseLength = maxLength - suffixLength;
        if (baseLength < 0)
            throw GSimpleException(GMessageID::kBufferTooLong);
    }
    GBuffer result;
    result.Reserve(2 * (baseLength + suffixLength));
    result.Append(units.GetData(), 2 * baseLength);
    result += suffix;
    name.Assign(std::move(result), Unicode());
}

// Tries byte-order marks first, then the candidates in order, or the default list when there are
// none. The first encoding that accepts the bytes wins; the text then holds them in that encoding,
// without closing zeros.
bool DecodeText(const GBuffer& bytes, GString& text, const GTable<GEncoding*>& candidates)
{
    const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes.GetData());
    const int length = bytes.GetLength();
    GEncoding* unicode = Unicode();

    // Byte-order marks.
    if (length >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF)))
    {
        // A UTF-16 mark settles the encoding, so the candidates are not consulted. Bytes marked FE
        // FF are big-endian and get swapped to the order in which texts are kept.
        GBuffer units = bytes.Mid(2, -1);
        if (data[0] == 0xFE)
            SwapUTF16ByteOrder(units);
        RemoveLanguageEscape(units);
        TrimTrailingZeros(units, true);
        text.Assign(std::move(units), unicode);
        return true;
    }
    if (length >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
    {
        GBuffer rest = bytes.Mid(3, -1);
        TrimTrailingZeros(rest, false);
        GEncoding* utf8 = BuiltIn(GEncoding::kBuiltInUTF8);
        // If the rest is not valid UTF-8, the mark is not believed and all the bytes, mark
        // included, go on to the candidates.
        if (Accepts(utf8, rest))
        {
            text.Assign(std::move(rest), utf8);
            return true;
        }
    }

    const bool even = length % 2 == 0;
    int firstZero = -1;
    for (int i = 0; i < length && firstZero < 0; ++i)
        if (data[i] == 0)
            firstZero = i;
    // Zeros at the very end count as terminators, while a zero followed by other bytes points to
    // UTF-16. 41 42 00 00 keeps the byte encodings in play; 41 00 42 00 leaves only UTF-16.
    bool trailingZerosOnly = firstZero >= 0;
    for (int i = firstZero + 1; firstZero >= 0 && i < length && trailingZerosOnly; ++i)
        trailingZerosOnly = data[i] == 0;
    const bool zerosInside = firstZero >= 0 && !trailingZerosOnly;

    GTable<GEncoding*> list;
    if (candidates.GetCount() == 0)
    {
        if (!zerosInside)
            DefaultEncodings(list);
        // UTF-16 needs an even number of bytes and comes last, because almost any such bytes can
        // be read as UTF-16 units.
        if (even)
            list.Append(unicode);
    }
    else if (!zerosInside)
    {
        for (int i = 0; i < candidates.GetCount(); ++i)
            if (even || candidates[i] != unicode)
                list.Append(candidates[i]);
    }
    else if (even)
    {
        // With zeros inside, UTF-16 is tried only if the caller listed it. An odd length leaves
        // the list empty, and decoding fails.
        for (int i = 0; i < candidates.GetCount(); ++i)
            if (candidates[i] == unicode)
            {
                list.Append(unicode);
                break;
            }
    }

    for (int k = 0; k < list.GetCount(); ++k)
    {
        GEncoding* encoding = list[k];
        // Each attempt gets a fresh copy, since trimming and swapping for one encoding would spoil
        // the bytes for the next.
        GBuffer copy(bytes.GetData(), length);
        if (encoding == unicode)
        {
            TrimTrailingZeros(copy, true);
            const unsigned char* c = reinterpret_cast<const unsigned char*>(copy.GetData());
            bool zeroAtEven = false;
            bool zeroAtOdd = false;
            for (int i = 0; i < copy.GetLength(); ++i)
            {
                if (c[i] == 0)
                    (i % 2 == 0 ? zeroAtEven : zeroAtOdd) = true;
            }
            // Characters below 256 have a zero high byte. Zeros only at even offsets, as in 00 41
            // 00 42, mean the high byte comes first, so the units are swapped.
            if (zeroAtEven && !zeroAtOdd)
                SwapUTF16ByteOrder(copy);
        }
        else
        {
            TrimTrailingZeros(copy, false);
        }
        if (Accepts(encoding, copy))
        {
            text.Assign(std::move(copy), encoding);
            return true;
        }
    }
    text.Clear();
    return false;
}

// Takes the first encoding that can hold the whole text. UTF-16 is the last resort of the default
// list only; a caller's own list is used as given, and failure leaves bytes empty.
bool EncodeText(const GString& text, GBuffer& bytes, const GTable<GEncoding*>& candidates)
{
    GTable<GEncoding*> list;
    if (candidates.GetCount() == 0)
    {
        DefaultEncodings(list);
        list.Append(Unicode());
    }
    else
    {
        list = candidates;
    }
    for (int i = 0; i < list.GetCount(); ++i)
    {
        if (list[i] == nullptr)
            continue;
        // A new buffer per attempt keeps the output of an incomplete conversion out of the result.
        GBuffer out;
        if (text.GetBytes(out, list[i]) == GEncoding::kStatusComplete)
        {
            bytes = std::move(out);
            return true;
        }
    }
    bytes.SetLength(0);
    return false;
}

GBuffer ToBytes(const GString& text, GEncoding* encoding)
{
    // Unlike EncodeText, this does not report whether the conversion was complete.
    return text.GetBytes(encoding);
}
