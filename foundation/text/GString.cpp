/*
 * Keeps a text as bytes together with a counted reference to the encoding they are in, and does
 * its editing, searching and ordering on UTF-16 units. Const methods read the units through
 * UnicodeView, which converts into a caller's scratch buffer when needed; many of their non-const
 * twins call ConvertToUnicode first, which changes the stored form so that later calls need no
 * conversion. Positions and counts are in units, so a surrogate pair takes two, and are doubled to
 * get byte offsets. SetEncoding keeps the central rule that a text without an encoding has no
 * bytes.
 */
#include "foundation/text/GString.h"

#include <cstring>
#include <utility>
#include <vector>

#include <unicode/uchar.h>

#include "foundation/core/GCharCode.h"
#include "foundation/core/GChecks.h"
#include "foundation/core/GTable.h"
#include "foundation/text/GASCIIEncoding.h"
#include "foundation/text/GBufferText.h"
#include "foundation/text/GEncoding.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GUnicodeEncoding.h"

namespace
{
GEncoding* Unicode()
{
    return GEncoding::GetBuiltIn(GEncoding::kBuiltInUnicode);
}

GEncoding* ASCII()
{
    return GEncoding::GetBuiltIn(GEncoding::kBuiltInASCII);
}

GUnicodeEncoding* UnicodeTarget()
{
    return GUnicodeEncoding::GetInstance();
}

// Copying through memcpy avoids any demand on the alignment of the bytes. The index is widened
// before doubling so that the offset cannot overflow an int.
inline unsigned short UnitAt(const char* data, int index)
{
    unsigned short u;
    std::memcpy(&u, data + static_cast<size_t>(index) * 2, 2);
    return u;
}

inline void PutUnitAt(char* data, int index, unsigned short u)
{
    std::memcpy(data + static_cast<size_t>(index) * 2, &u, 2);
}

inline bool IsHigh(unsigned short u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}

inline bool IsLow(unsigned short u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

// One-to-one case mapping of the character at units[i] (one unit, or a
// surrogate pair), written into mapped[]; returns the number of units (1 or
// 2). A mapping that would change the number of units is not applied, so
// positions stay where they were.
template <bool Lower> inline int MapCase(const char* data, int count, int i, unsigned short mapped[2])
{
    unsigned short u = UnitAt(data, i);
    // ASCII letters are mapped here without a call to ICU; upper and lower case differ by 32.
    if (u < 0x80)
    {
        if (Lower)
            mapped[0] = (u >= 'A' && u <= 'Z') ? static_cast<unsigned short>(u + 32) : u;
        else
            mapped[0] = (u >= 'a' && u <= 'z') ? static_cast<unsigned short>(u - 32) : u;
        return 1;
    }
    if (IsHigh(u) && i + 1 < count && IsLow(UnitAt(data, i + 1)))
    {
        unsigned short lo = UnitAt(data, i + 1);
        // For D801 DC00 this gives 0x10000 + (1 << 10) + 0 = U+10400. Its lower case U+10428
        // splits back into 0xD800 + 1 and 0xDC00 + 0x28, that is D801 DC28.
        UChar32 c = 0x10000 + ((static_cast<UChar32>(u) - 0xD800) << 10) + (lo - 0xDC00);
        UChar32 m = Lower ? u_tolower(c) : u_toupper(c);
        if (m > 0xFFFF)
        {
            mapped[0] = static_cast<unsigned short>(0xD800 + ((m - 0x10000) >> 10));
            mapped[1] = static_cast<unsigned short>(0xDC00 + ((m - 0x10000) & 0x3FF));
        }
        else
        {
            mapped[0] = u;
            mapped[1] = lo;
        }
        return 2;
    }
    // A lone surrogate also comes here; it has no case mapping and is returned unchanged.
    UChar32 m = Lower ? u_tolower(u) : u_toupper(u);
    mapped[0] = m <= 0xFFFF ? static_cast<unsigned short>(m) : u;
    return 1;
}

template <bool Lower> void MapCaseInPlace(GBuffer& bytes)
{
    // An odd last byte falls outside the count and is left alone.
    int count = bytes.GetLength() / 2;
    if (count == 0)
        return;
    char* data = bytes.GetWritableCString();
    unsigned short mapped[2];
    for (int i = 0; i < count;)
    {
        int n = MapCase<Lower>(data, count, i, mapped);
        for (int k = 0; k < n; ++k)
            PutUnitAt(data, i + k, mapped[k]);
        // Stepping by the units just mapped keeps the low half of a pair from being taken as a
        // character of its own.
        i += n;
    }
}

// GBuffer::Compare of the lower-cased forms of a and b, without making them.
// Lower-casing keeps the number of units, so once one side runs out the
// lengths decide.
int CompareLowered(const GBuffer& a, const GBuffer& b)
{
    // The lowest bit of the combined lengths is set when either one is odd, so one test covers
    // both sides.
    if (((a.GetLength() | b.GetLength()) & 1) != 0)
    {
        // Not whole units: compare lowered copies, odd last byte and all.
        GBuffer la(a);
        GBuffer lb(b);
        MapCaseInPlace<true>(la);
        MapCaseInPlace<true>(lb);
        return la.Compare(lb);
    }
    const char* da = a.GetData();
    const char* db = b.GetData();
    int na = a.GetLength() / 2;
    int nb = b.GetLength() / 2;
    int ia = 0, ib = 0; // next source unit
    unsigned short ma[2], mb[2];
    int ka = 0, ca = 0; // next and count of the pending mapped units
    int kb = 0, cb = 0;
    while (true)
    {
        // Each side is refilled on its own, because one may have a unit of a pair pending while
        // the other starts a new character.
        if (ka == ca)
        {
            if (ia >= na)
                break;
            ca = MapCase<true>(da, na, ia, ma);
            ia += ca;
            ka = 0;
        }
        if (kb == cb)
        {
            if (ib >= nb)
                break;
            cb = MapCase<true>(db, nb, ib, mb);
            ib += cb;
            kb = 0;
        }
        unsigned short ua = ma[ka++];
        unsigned short ub = mb[kb++];
        if (ua != ub)
        {
            // Storage order: the low byte of a unit comes first.
            unsigned la = ua & 0xFF, lb = ub & 0xFF;
            // U+0142 is stored as 42 01 and "a" as 61 00, so U+0142 sorts first although its value
            // is larger. Comparing whole units would disagree with GBuffer::Compare.
            if (la != lb)
                return la < lb ? -1 : 1;
            return (ua >> 8) < (ub >> 8) ? -1 : 1;
        }
    }
    // All units of the shorter side were equal, so "AB" comes before "abc" and "AB" equals "ab".
    if (na != nb)
        return na < nb ? -1 : 1;
    return 0;
}

const GBuffer& NullName()
{
    static const GBuffer name = []
    {
        GBuffer b;
        b.AssignStatic("nullptr");
        return b;
    }();
    return name;
}

// Counts units, not bytes, without the terminating zero; null counts as empty.
int UnitLength(const unsigned short* units)
{
    int n = 0;
    if (units != nullptr)
        while (units[n] != 0)
            ++n;
    return n;
}
} // namespace

// ---- Construction and assignment ----------------------------------------------

GString::GString(const char* text) : mEncoding(nullptr)
{
    if (text != nullptr)
        mBytes.Assign(text, static_cast<int>(std::strlen(text)));
    // The member starts as null because SetEncoding compares with it and releases what it held.
    // The bytes are stored first, so a null encoding would drop them again.
    SetEncoding(ASCII());
}

GString::GString(const char* text, GEncoding* encoding) : mEncoding(nullptr)
{
    Assign(text, encoding);
}

GString::GString(const unsigned short* units) : mEncoding(nullptr)
{
    // The length is given in bytes, hence the doubling.
    mBytes.Assign(units, UnitLength(units) * 2);
    SetEncoding(Unicode());
}

GString::GString(const char* data, int length, GEncoding* encoding) : mEncoding(nullptr)
{
    Assign(data, length, encoding);
}

GString::GString(const GBuffer& bytes) : mBytes(bytes), mEncoding(nullptr)
{
    SetEncoding(ASCII());
}

GString::GString(GBuffer&& bytes) : mBytes(std::move(bytes)), mEncoding(nullptr)
{
    SetEncoding(ASCII());
}

GString::GString(GBuffer&& bytes, GEncoding* encoding) : mBytes(std::move(bytes)), mEncoding(nullptr)
{
    SetEncoding(encoding);
}

GString::GString(int value) : mBytes(value), mEncoding(nullptr)
{
    SetEncoding(ASCII());
}

GString::GString(unsigned int value) : mBytes(value), mEncoding(nullptr)
{
    SetEncoding(ASCII());
}

GString::GString(long long value) : mBytes(value), mEncoding(nullptr)
{
    SetEncoding(ASCII());
}

GString::GString(unsigned long long value) : mBytes(value), mEncoding(nullptr)
{
    SetEncoding(ASCII());
}

GString::GString(double value, int precision) : mEncoding(nullptr)
{
    mBytes.Assign(value, precision);
    SetEncoding(ASCII());
}

GString::GString(const GBuffer& format, double value) : mBytes(format, value), mEncoding(nullptr)
{
    SetEncoding(ASCII());
}

GString::GString(const GString& other) : mBytes(other.mBytes), mEncoding(nullptr)
{
    // The copy takes its own reference, so either text can be destroyed first.
    SetEncoding(other.mEncoding);
}

GString::GString(GString&& other) noexcept : mBytes(std::move(other.mBytes)), mEncoding(other.mEncoding)
{
    // The reference moves over without AddRef or Release. Clearing it here keeps the source's
    // destructor from releasing it a second time.
    other.mEncoding = nullptr;
}

GString::~GString()
{
    if (mEncoding != nullptr)
        mEncoding->Release();
}

GString GString::FromUTF8(const char* text)
{
    // Null gives a length of 0. The bytes are stored as they are, without a test that they are
    // valid UTF-8.
    return GString(text, text == nullptr ? 0 : static_cast<int>(std::strlen(text)),
                   GEncoding::GetBuiltIn(GEncoding::kBuiltInUTF8));
}

GString GString::FromUTF8(const char* data, int length)
{
    return GString(data, length, GEncoding::GetBuiltIn(GEncoding::kBuiltInUTF8));
}

GString& GString::operator=(const GString& other)
{
    if (this != &other)
    {
        mBytes = other.mBytes;
        SetEncoding(other.mEncoding);
    }
    return *this;
}

GString& GString::operator=(GString&& other) noexcept
{
    // Without this test a move onto itself would empty the text, since the source's bytes are
    // cleared below.
    if (this != &other)
    {
        mBytes.Swap(other.mBytes);
        // The source keeps this text's former block for reuse, but no text.
        other.mBytes.Assign(nullptr, 0);
        // The old reference is released last, when both texts already hold their new state.
        GEncoding* old = mEncoding;
        mEncoding = other.mEncoding;
        other.mEncoding = nullptr;
        if (old != nullptr)
            old->Release();
    }
    return *this;
}

void GString::Assign(const char* text, GEncoding* encoding)
{
    // The encoding measures the text because it knows what its terminator looks like: UTF-16 text
    // has zero bytes inside it, where strlen would stop. A null text or encoding gives length 0.
    size_t length = (text != nullptr && encoding != nullptr) ? encoding->GetTextLength(text) : 0;
    mBytes.Assign(text, static_cast<int>(length));
    SetEncoding(encoding);
}

void GString::Assign(const char* data, int length, GEncoding* encoding)
{
    mBytes.Assign(data, length);
    SetEncoding(encoding);
}

void GString::Assign(GBuffer&& bytes, GEncoding* encoding)
{
    // The caller's buffer receives this text's former bytes in exchange, so its content should not
    // be used afterwards.
    mBytes.Swap(bytes);
    SetEncoding(encoding);
}

void GString::Assign(int value)
{
    mBytes.Assign(value);
    SetEncoding(ASCII());
}

void GString::Assign(unsigned int value)
{
    mBytes.Assign(value);
    SetEncoding(ASCII());
}

void GString::Assign(int value, int minDigits)
{
    mBytes.Assign(value, minDigits);
    SetEncoding(ASCII());
}

void GString::Assign(double value)
{
    mBytes.Assign(value);
    SetEncoding(ASCII());
}

void GString::Assign(double value, int precision)
{
    mBytes.Assign(value, precision);
    SetEncoding(ASCII());
}

void GString::Assign(const GBuffer& format, double value)
{
    mBytes.Assign(format, value);
    SetEncoding(ASCII());
}

void GString::Clear()
{
    mBytes.Assign(nullptr, 0);
    SetEncoding(nullptr);
}

void GString::SetEncoding(GEncoding* encoding)
{
    // No encoding is no text: no bytes either.
    if (encoding == nullptr)
        mBytes.Assign(nullptr, 0);
    if (encoding == mEncoding)
        return;
    // The new encoding is retained before the old one is released. This text owns exactly one
    // reference to its encoding, and the caller keeps its own.
    if (encoding != nullptr)
        encoding->AddRef();
    GEncoding* old = mEncoding;
    mEncoding = encoding;
    if (old != nullptr)
        old->Release();
}

// Encodings are compared by address, so only the built-in instance counts. The null test keeps a
// text without an encoding from matching a missing built-in.
bool GString::IsUnicode() const
{
    return mEncoding != nullptr && mEncoding == Unicode();
}

// ---- Inspection and conversion ------------------------------------------------

const GBuffer& GString::GetEncodingName() const
{
    return mEncoding != nullptr ? mEncoding->GetName() : NullName();
}

int GString::GetBytes(GBuffer& out, GEncoding* target) const
{
    // This comes before the test for a null target, so a text without an encoding always converts
    // completely to nothing, whatever the target.
    if (mEncoding == nullptr)
    {
        out.Assign(nullptr, 0);
        return GEncoding::kStatusComplete;
    }
    if (target == mEncoding)
    {
        out = mBytes;
        return GEncoding::kStatusComplete;
    }
    if (target == nullptr)
    {
        out.Assign(nullptr, 0);
        return GEncoding::kStatusFailed;
    }
    // ASCII text reads the same in ASCII and UTF-8: no conversion needed.
    GEncoding* ascii = GASCIIEncoding::GetInstance();
    GEncoding* utf8 = GUTF8Encoding::GetInstance();
    // Only texts made wholly of ASCII bytes take this path; anything else needs the real
    // conversion and its status.
    if (((mEncoding == ascii && target == utf8) || (mEncoding == utf8 && target == ascii)) &&
        IsASCIIText(mBytes))
    {
        out = mBytes;
        return GEncoding::kStatusComplete;
    }
    return target->ConvertFrom(mBytes, mEncoding, out);
}

GBuffer GString::GetBytes(GEncoding* target) const
{
    GBuffer out;
    GetBytes(out, target);
    return out;
}

bool GString::GetCharCodes(GTable<GCharCode>& out, GEncoding* target) const
{
    GBuffer bytes;
    if (target == nullptr || GetBytes(bytes, target) != GEncoding::kStatusComplete)
    {
        out.RemoveAll();
        return false;
    }
    return target->GetCharCodes(bytes, out);
}

// The result refers either to mBytes or to scratch, so it holds only while this text and scratch
// live unchanged. Two views used together need two scratch buffers. The conversion status is
// ignored: callers see whatever units came out.
const GBuffer& GString::UnicodeView(GBuffer& scratch) const
{
    if (IsUnicode())
        return mBytes;
    scratch.Assign(nullptr, 0);
    if (mEncoding != nullptr)
        mEncoding->ToUnicode(mBytes, UnicodeTarget(), scratch);
    return scratch;
}

// The stored bytes and the encoding must change together, since the same bytes mean something else
// in another encoding. A text that had no encoding becomes an empty UTF-16 text.
void GString::ConvertToUnicode()
{
    if (IsUnicode())
        return;
    if (mEncoding != nullptr)
    {
        GBuffer utf16;
        mEncoding->ToUnicode(mBytes, UnicodeTarget(), utf16);
        mBytes.Swap(utf16);
    }
    else
        mBytes.Assign(nullptr, 0);
    SetEncoding(Unicode());
}

void GString::Normalize()
{
    ConvertToUnicode();
    if (mEncoding != nullptr)
        mEncoding->Normalize(mBytes);
}

void GString::ToLower()
{
    // Returning early leaves an empty text in its own encoding instead of turning it into UTF-16.
    if (mEncoding == nullptr || IsEmpty())
        return;
    ConvertToUnicode();
    MapCaseInPlace<true>(mBytes);
}

void GString::ToUpper()
{
    if (mEncoding == nullptr || IsEmpty())
        return;
    ConvertToUnicode();
    MapCaseInPlace<false>(mBytes);
}

// ---- Comparison and hashing ---------------------------------------------------

bool operator==(const GString& left, const GString& right)
{
    // With the same encoding the stored bytes decide, at no conversion cost. Otherwise both sides
    // are compared in UTF-16, so ASCII "a" equals UTF-8 "a".
    if (left.GetEncoding() == right.GetEncoding())
        return left.GetBuffer() == right.GetBuffer();
    GBuffer a;
    GBuffer b;
    left.GetBytes(a, GEncoding::GetUnicode());
    right.GetBytes(b, GEncoding::GetUnicode());
    return a == b;
}

int GString::Compare(const GString& other) const
{
    GBuffer sa;
    GBuffer sb;
    return UnicodeView(sa).Compare(other.UnicodeView(sb));
}

bool operator<(const GString& left, const GString& right)
{
    return left.Compare(right) < 0;
}

bool GString::IsLessNoCase(const GString& other) const
{
    GBuffer sa;
    GBuffer sb;
    // Gives the order of lower-cased texts without changing or copying either one for the case
    // mapping.
    return CompareLowered(UnicodeView(sa), other.UnicodeView(sb)) < 0;
}

unsigned int GString::Hash() const
{
    GBuffer scratch;
    // Hashing the UTF-16 form makes texts that are equal across encodings share a hash, as a hash
    // table needs.
    return UnicodeView(scratch).Hash();
}

// ---- Concatenation and editing ------------------------------------------------

GString& GString::operator+=(const GString& other)
{
    // An empty text takes over the encoding of what is added: an empty ASCII text plus a UTF-8
    // text is a UTF-8 text. Adding a text to itself while empty changes nothing.
    if (mEncoding == nullptr || mBytes.GetLength() == 0)
    {
        if (this != &other)
            *this = other;
        return *this;
    }
    if (other.mEncoding == nullptr || other.mBytes.GetLength() == 0)
        return *this;
    // Appending a text to itself ends here at the latest, so the conversions below never change
    // other along with this text. From here on other has an encoding, which the calls through it
    // need.
    if (mEncoding == other.mEncoding)
    {
        mBytes += other.mBytes;
        return *this;
    }
    if (IsUnicode())
    {
        GBuffer utf16;
        other.mEncoding->ToUnicode(other.mBytes, UnicodeTarget(), utf16);
        mBytes += utf16;
        return *this;
    }
    // Two different encodings, neither of them the built-in Unicode one, meet in UTF-16, and the
    // text stays in that form.
    ConvertToUnicode();
    if (other.IsUnicode())
        mBytes += other.mBytes;
    else
    {
        GBuffer utf16;
        other.mEncoding->ToUnicode(other.mBytes, UnicodeTarget(), utf16);
        mBytes += utf16;
    }
    return *this;
}

GString operator+(const GString& left, const GString& right)
{
    GString result(left);
    result += right;
    return result;
}

void GString::Insert(int position, const GString& text)
{
    ConvertToUnicode();
    // The end of the text is a valid position, where the insertion appends.
    G_CHECK(position >= 0 && position * 2 <= mBytes.GetLength());
    GBuffer scratch;
    const GBuffer& units = text.UnicodeView(scratch);
    if (units.GetLength() > 0)
        mBytes.Replace(position * 2, 0, units);
}

void GString::Insert(int position, unsigned short unit)
{
    ConvertToUnicode();
    // A position outside the text is ignored here, whereas the form that inserts a text checks it
    // with G_CHECK.
    if (position < 0 || position > mBytes.GetLength() / 2)
        return;
    mBytes.Replace(position * 2, 0, &unit, 2);
}

void GString::Erase(int position, int count)
{
    ConvertToUnicode();
    // Erasing 2 units at position 1 of "abcd" removes 4 bytes from byte 2 and leaves "ad".
    G_CHECK(position >= 0 && count >= 0 && (position + count) * 2 <= mBytes.GetLength());
    if (count > 0)
        mBytes.Erase(position * 2, count * 2);
}

bool GString::ReplaceAll(int start, const GString& what, const GString& with)
{
    // Tested before the conversion, so an empty search text leaves this one in its encoding. The
    // second test below catches bytes that yield no units.
    if (what.mBytes.GetLength() == 0)
        return false;
    ConvertToUnicode();
    GBuffer scratchWhat;
    GBuffer scratchWith;
    const GBuffer& w = what.UnicodeView(scratchWhat);
    const GBuffer& r = with.UnicodeView(scratchWith);
    if (w.GetLength() == 0)
        return false;
    int wUnits = w.GetLength() / 2;
    int rUnits = r.GetLength() / 2;
    int p = mBytes.Find(w, start, true);
    bool found = p >= 0;
    while (p >= 0)
    {
        mBytes.Replace(p * 2, wUnits * 2, r);
        // The search goes on behind the inserted text, so replacing "a" by "aa" ends: "aba"
        // becomes "aaba", the next search starts at 2 and the result is "aabaa".
        p = mBytes.Find(w, p + rUnits, true);
    }
    return found;
}

bool GString::ReplaceChar(int start, unsigned short from, unsigned short to)
{
    ConvertToUnicode();
    int count = mBytes.GetLength() / 2;
    bool found = false;
    for (int i = start < 0 ? 0 : start; i < count; ++i)
    {
        if (UnitAt(mBytes.GetData(), i) == from)
        {
            found = true;
            // Replacing a unit by itself writes nothing but still reports that it was found.
            if (from != to)
                mBytes.SetWideCharAt(i, to);
        }
    }
    return found;
}

GString GString::Mid(int start, int length)
{
    ConvertToUnicode();
    return static_cast<const GString&>(*this).Mid(start, length);
}

GString GString::Mid(int start, int length) const
{
    GBuffer scratch;
    const GBuffer& units = UnicodeView(scratch);
    int count = units.GetLength() / 2;
    GBuffer out;
    if (start >= 0 && start <= count && (length > 0 || length == -1))
    {
        // Comparing with count - start avoids the overflow that start + length could have. In
        // "hello" a start of 3 and a length of 10 give 2 units; -1 means up to the end. Bad
        // arguments give an empty UTF-16 text.
        int n = length == -1 || length > count - start ? count - start : length;
        out.Assign(units.GetData() + static_cast<size_t>(start) * 2, n * 2);
    }
    return GString(std::move(out), Unicode());
}

// ---- Searching ------------------------------------------------------------------

int GString::Find(const GString& what, int start)
{
    // Converting once here spares a conversion on each later search of the same text. The const
    // form leaves the text as it is and pays for it on every call; the positions are the same. The
    // other search pairs work alike.
    ConvertToUnicode();
    return static_cast<const GString&>(*this).Find(what, start);
}

int GString::Find(const GString& what, int start) const
{
    GBuffer scratch;
    GBuffer scratchWhat;
    return UnicodeView(scratch).Find(what.UnicodeView(scratchWhat), start, true);
}

int GString::FindChar(unsigned short unit, int start)
{
    ConvertToUnicode();
    return mBytes.FindWideChar(unit, start);
}

int GString::FindChar(unsigned short unit, int start) const
{
    GBuffer scratch;
    return UnicodeView(scratch).FindWideChar(unit, start);
}

int GString::FindLastChar(unsigned short unit, int end)
{
    ConvertToUnicode();
    return mBytes.FindLastWideChar(unit, end);
}

int GString::FindLastChar(unsigned short unit, int end) const
{
    GBuffer scratch;
    return UnicodeView(scratch).FindLastWideChar(unit, end);
}

int GString::FindFirstOf(const unsigned short* set, int count, int start)
{
    ConvertToUnicode();
    return mBytes.FindFirstOfWide(set, count, start);
}

int GString::FindFirstOf(const unsigned short* set, int count, int start) const
{
    GBuffer scratch;
    return UnicodeView(scratch).FindFirstOfWide(set, count, start);
}

int GString::FindFirstNotOf(unsigned short unit, int start)
{
    ConvertToUnicode();
    // The single unit is passed as a set of one, so both forms share the same search.
    return mBytes.FindFirstNotOfWide(&unit, 1, start);
}

int GString::FindFirstNotOf(unsigned short unit, int start) const
{
    GBuffer scratch;
    return UnicodeView(scratch).FindFirstNotOfWide(&unit, 1, start);
}

int GString::FindFirstNotOf(const unsigned short* set, int count, int start)
{
    ConvertToUnicode();
    return mBytes.FindFirstNotOfWide(set, count, start);
}

int GString::FindFirstNotOf(const unsigned short* set, int count, int start) const
{
    GBuffer scratch;
    return UnicodeView(scratch).FindFirstNotOfWide(set, count, start);
}

bool GString::StartsWith(const GString& prefix)
{
    ConvertToUnicode();
    return static_cast<const GString&>(*this).StartsWith(prefix);
}

bool GString::StartsWith(const GString& prefix) const
{
    GBuffer scratch;
    GBuffer scratchPrefix;
    // Both sides are seen as UTF-16, so the prefix may be in another encoding than the text.
    return UnicodeView(scratch).StartsWith(prefix.UnicodeView(scratchPrefix));
}

bool GString::EndsWith(const GString& suffix)
{
    ConvertToUnicode();
    return static_cast<const GString&>(*this).EndsWith(suffix);
}

bool GString::EndsWith(const GString& suffix) const
{
    GBuffer scratch;
    GBuffer scratchSuffix;
    return UnicodeView(scratch).EndsWith(suffix.UnicodeView(scratchSuffix));
}

// ---- Numbers and placeholders -------------------------------------------------

int GString::ToInt() const
{
    // The value is read as a long and then narrowed by the cast, unlike ToInt32, which asks the
    // buffer for an int. The numeric conversions ignore the status of the conversion to ASCII.
    return static_cast<int>(GetBytes(ASCII()).ToLong());
}

int GString::ToInt32() const
{
    return GetBytes(ASCII()).ToInt();
}

long long GString::ToInt64() const
{
    return GetBytes(ASCII()).ToInt64();
}

double GString::ToDouble() const
{
    return GetBytes(ASCII()).ToDouble();
}

void GString::FormatUnits(const GBuffer* const* args, int argCount)
{
    GBuffer scratch;
    const GBuffer& text = UnicodeView(scratch);
    const char* data = text.GetData();
    int count = text.GetLength() / 2;

    GBuffer out;
    out.Reserve(text.GetLength());
    // Numbered placeholders do not move this counter: "%2-%s-%s" with A and B gives "B-A-B".
    int next = 1;   // the argument the next "%s" takes
    int copied = 0; // units of text already in out
    int e = 0;
    while (e < count - 1)
    {
        if (UnitAt(data, e) != '%')
        {
            ++e;
            continue;
        }
        unsigned short c = UnitAt(data, e + 1);
        const GBuffer* arg = nullptr;
        // One digit is read, so arguments past the ninth can be reached only through "%s".
        if (c >= '1' && c <= '9' && c - '0' <= argCount)
            arg = args[c - '1'];
        else if (c == 's' && next <= argCount)
            arg = args[next++ - 1];
        if (arg == nullptr)
        {
            // A placeholder without an argument stays in the text. Moving on by one unit lets the
            // next "%" start a placeholder, so "%%1" with A gives "%A".
            ++e;
            continue;
        }
        out.Append(data + static_cast<size_t>(copied) * 2, (e - copied) * 2);
        // The argument goes straight to the output and is not scanned, so a "%1" inside it stays
        // as it is.
        out += *arg;
        e += 2;
        copied = e;
    }
    out.Append(data + static_cast<size_t>(copied) * 2, text.GetLength() - copied * 2);
    // The text is replaced only at the end because data, and an argument that is this same text,
    // may still refer to mBytes until then.
    mBytes.Swap(out);
    SetEncoding(Unicode());
}

void GString::Format(const GTable<const GString*>& args)
{
    int n = args.GetCount();
    // Both vectors have their full size from the start, so the addresses kept in forms stay valid.
    // A null argument uses its untouched scratch buffer and is inserted as nothing.
    std::vector<GBuffer> scratch(static_cast<size_t>(n));
    std::vector<const GBuffer*> forms(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        forms[i] = args[i] != nullptr ? &args[i]->UnicodeView(scratch[i]) : &scratch[i];
    FormatUnits(forms.data(), n);
}

void GString::Format(const GString& a1)
{
    // The scratch buffer must outlive the call below, since the view may refer to it.
    GBuffer s1;
    const GBuffer* args[] = {&a1.UnicodeView(s1)};
    FormatUnits(args, 1);
}

void GString::Format(const GString& a1, const GString& a2)
{
    GBuffer s1, s2;
    const GBuffer* args[] = {&a1.UnicodeView(s1), &a2.UnicodeView(s2)};
    FormatUnits(args, 2);
}

void GString::Format(const GString& a1, const GString& a2, const GString& a3)
{
    GBuffer s1, s2, s3;
    const GBuffer* args[] = {&a1.UnicodeView(s1), &a2.UnicodeView(s2), &a3.UnicodeView(s3)};
    FormatUnits(args, 3);
}

void GString::Format(const GString* first, ...)
{
    GTable<const GString*> args;
    va_list list;
    va_start(list, first);
    // The list must end with a null pointer of pointer type; without it the loop would read past
    // the arguments. A null first argument means no arguments at all.
    for (const GString* arg = first; arg != nullptr; arg = va_arg(list, const GString*))
        args.Append(arg);
    va_end(list);
    Format(args);
}

int GString::CountPlaceholders() const
{
    GBuffer scratch;
    const GBuffer& text = UnicodeView(scratch);
    const char* data = text.GetData();
    int count = text.GetLength() / 2;
    int placeholders = 0;
    for (int e = 0; e + 1 < count; ++e)
    {
        if (UnitAt(data, e) != '%')
            continue;
        unsigned short c = UnitAt(data, e + 1);
        // Repeats count each time, so "%1 %1 %s" gives 3, whether or not Format would have
        // arguments for them. Stepping by one unit counts nothing twice, as the unit behind a
        // counted "%" is never a "%".
        if ((c >= '1' && c <= '9') || c == 's')
            ++placeholders;
    }
    return placeholders;
}
