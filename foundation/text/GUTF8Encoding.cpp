#include "foundation/text/GUTF8Encoding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include <simdjson.h>
#include <utf8.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/core/GBuffer.h"
#include "foundation/core/GCharCode.h"
#include "foundation/core/GTable.h"
#include "foundation/text/GUnicodeEncoding.h"

namespace
{
GUnicodeEncoding* UnicodeTarget()
{
    return GUnicodeEncoding::GetInstance();
}

const GBuffer& Name()
{
    static const GBuffer name = []
    {
        GBuffer b;
        b.AssignStatic("UTF8Encoding");
        return b;
    }();
    return name;
}

inline void PutUnit(char*& p, unsigned short unit)
{
    std::memcpy(p, &unit, 2);
    p += 2;
}

inline uint16_t LoadUnit(const unsigned char* p)
{
    uint16_t unit;
    std::memcpy(&unit, p, 2);
    return unit;
}

constexpr uint32_t kInvalid = 0xFFFFFFFF;

inline bool IsContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// Four-byte forms and malformed input, decided by utfcpp.
[[gnu::noinline]] uint32_t DecodeOther(const unsigned char*& it, const unsigned char* end)
{
    try
    {
        return utf8::next(it, end);
    }
    catch (const utf8::exception&)
    {
        return kInvalid;
    }
}

// Decodes the multi-byte sequence at it and moves past it; kInvalid for
// malformed input. The two- and three-byte forms are checked here (lead byte,
// continuation bytes, overlong forms, surrogates); four-byte forms and
// everything that fails these checks go to utfcpp, which decides.
inline uint32_t DecodeSequence(const unsigned char*& it, const unsigned char* end)
{
    const unsigned b0 = it[0];
    const std::ptrdiff_t left = end - it;
    if (b0 >= 0xC2 && b0 <= 0xDF)
    {
        if (left >= 2 && IsContinuation(it[1]))
        {
            const uint32_t cp = ((b0 & 0x1F) << 6) | (it[1] & 0x3Fu);
            it += 2;
            return cp;
        }
    }
    else if ((b0 & 0xF0) == 0xE0)
    {
        if (left >= 3 && IsContinuation(it[1]) && IsContinuation(it[2]) && (b0 != 0xE0 || it[1] >= 0xA0) &&
            (b0 != 0xED || it[1] <= 0x9F))
        {
            const uint32_t cp = ((b0 & 0x0F) << 12) | ((it[1] & 0x3Fu) << 6) | (it[2] & 0x3Fu);
            it += 3;
            return cp;
        }
    }
    return DecodeOther(it, end);
}

// The length of the run of units below 0x80 at the start of [in, in +
// 2 * units), and whether one of them is zero; narrows them into out as it
// goes (out has room for one byte per unit).
inline std::ptrdiff_t NarrowASCII(const unsigned char* in, std::ptrdiff_t units, unsigned char* out,
                                  bool& zero)
{
    std::ptrdiff_t done = 0;
#if defined(__SSE2__)
    const __m128i zeros = _mm_setzero_si128();
    const __m128i notASCII = _mm_set1_epi16(static_cast<short>(0xFF80));
    for (; units - done >= 8; done += 8)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * done));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, notASCII), zeros)) != 0xFFFF)
            break;
        zero |= _mm_movemask_epi8(_mm_cmpeq_epi16(v, zeros)) != 0;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + done), _mm_packus_epi16(v, v));
    }
#else
    for (; units - done >= 4; done += 4)
    {
        uint64_t w;
        std::memcpy(&w, in + 2 * done, 8);
        if ((w & 0xFF80FF80FF80FF80ull) != 0)
            break;
        for (int k = 0; k < 4; ++k)
        {
            const auto b = static_cast<unsigned char>(w >> (16 * k));
            zero |= b == 0;
            out[done + k] = b;
        }
    }
#endif
    for (; done < units; ++done)
    {
        const uint16_t unit = LoadUnit(in + 2 * done);
        if (unit >= 0x80)
            break;
        zero |= unit == 0;
        out[done] = static_cast<unsigned char>(unit);
    }
    return done;
}

// UTF-8 into UTF-16 units at p: 1, 2 (a zero byte, or the output cut at
// limit when kCheckRoom) or 4 (malformed input). Without kCheckRoom the
// caller guarantees room for one unit per byte.
template <bool kCheckRoom>
int DecodeToUnits(const unsigned char* it, const unsigned char* const end, char*& p, char* const limit)
{
    bool zero = false;
    for (;;)
    {
#if defined(__SSE2__)
        // 16 bytes at a time: the ASCII ones up to the first other byte are
        // kept (the rest of the store is overwritten later).
        if (end - it >= 16 && (!kCheckRoom || limit - p >= 32))
        {
            const __m128i zeros = _mm_setzero_si128();
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(it));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_unpacklo_epi8(v, zeros));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), _mm_unpackhi_epi8(v, zeros));
            const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
            const unsigned nul = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zeros)));
            const int ascii = high == 0 ? 16 : __builtin_ctz(high);
            zero |= (nul & ((1u << ascii) - 1)) != 0;
            it += ascii;
            p += 2 * ascii;
            if (ascii == 16)
                continue;
        }
#else
        // Eight bytes at a time in a 64-bit word.
        while (end - it >= 8 && (!kCheckRoom || limit - p >= 16))
        {
            uint64_t w;
            std::memcpy(&w, it, 8);
            if ((w & 0x8080808080808080ull) != 0)
                break;
            zero |= ((w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull) != 0;
            for (int k = 0; k < 8; ++k)
                PutUnit(p, static_cast<unsigned char>(w >> (8 * k)));
            it += 8;
        }
#endif
        if (it == end)
            break;
        // One character at a time up to the next two ASCII bytes in a row.
        while (it != end)
        {
            if (kCheckRoom && p == limit)
                return GEncoding::kStatusPartial;
            const unsigned b = *it;
            if (b < 0x80)
            {
                // A zero byte is kept but marks the text as partly converted.
                zero |= b == 0;
                PutUnit(p, static_cast<unsigned short>(b));
                ++it;
                if (it != end && *it < 0x80)
                    break;
                continue;
            }
#if defined(__SSE2__)
            // A run of two-byte forms (Latin, Greek, Cyrillic, Hebrew, Arabic
            // letters), eight at a time: the lead bytes lie at even positions
            // of the block, the continuation bytes at odd ones.
            if (b >= 0xC2 && b <= 0xDF && end - it >= 16 && (!kCheckRoom || limit - p >= 16))
            {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(it));
                const __m128i lead = _mm_and_si128(v, _mm_set1_epi16(0xFF));
                const __m128i next = _mm_srli_epi16(v, 8);
                const __m128i ok = _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi16(lead, _mm_set1_epi16(0xC1)),
                                                               _mm_cmplt_epi16(lead, _mm_set1_epi16(0xE0))),
                                                 _mm_and_si128(_mm_cmpgt_epi16(next, _mm_set1_epi16(0x7F)),
                                                               _mm_cmplt_epi16(next, _mm_set1_epi16(0xC0))));
                const __m128i units =
                    _mm_or_si128(_mm_slli_epi16(_mm_and_si128(lead, _mm_set1_epi16(0x1F)), 6),
                                 _mm_and_si128(next, _mm_set1_epi16(0x3F)));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(p), units);
                const unsigned good = static_cast<unsigned>(_mm_movemask_epi8(ok));
                // Bytes of the forms before the first that is not one.
                const int bytes = good == 0xFFFF ? 16 : __builtin_ctz(~good) & ~1;
                if (bytes > 0)
                {
                    it += bytes;
                    p += bytes;
                    continue;
                }
            }
#endif
            uint32_t cp = DecodeSequence(it, end);
            if (cp <= 0xFFFF)
            {
                PutUnit(p, static_cast<unsigned short>(cp));
            }
            else if (cp == kInvalid)
            {
                return GEncoding::kStatusFailed;
            }
            else
            {
                if (kCheckRoom && limit - p < 4)
                    return GEncoding::kStatusPartial;
                cp -= 0x10000;
                PutUnit(p, static_cast<unsigned short>(0xD800 + (cp >> 10)));
                PutUnit(p, static_cast<unsigned short>(0xDC00 + (cp & 0x3FF)));
            }
        }
    }
    return zero ? GEncoding::kStatusPartial : GEncoding::kStatusComplete;
}
} // namespace

GUTF8Encoding::~GUTF8Encoding() = default;

bool GUTF8Encoding::IsValid(const GBuffer& bytes)
{
    const size_t n = static_cast<size_t>(bytes.GetLength());
    if (n == 0)
        return true;
    const char* const p = bytes.GetData();
    // Chosen once: the library's default choice costs an atomic load and an
    // extra call each time, which shows on short lines.
    static const simdjson::implementation* const validator =
        simdjson::get_available_implementations().detect_best_supported();
    // UTF-8 allows a zero byte; our texts do not.
    return std::memchr(p, 0, n) == nullptr && validator->validate_utf8(p, n);
}

int GUTF8Encoding::ConvertFrom(const GBuffer& in, GEncoding* source, GBuffer& out)
{
    out.Assign(nullptr, 0);
    if (in.GetLength() == 0)
        return kStatusComplete;
    // UTF-16's own ToUnicode is a plain copy (status 1): skip it.
    if (source == GetUnicode())
        return FromUTF16(in, out);
    GBuffer utf16;
    int first = source->ToUnicode(in, UnicodeTarget(), utf16);
    if (first != kStatusComplete && first != kStatusPartial)
        return first;
    int second = GetUnicode()->ToUTF8(utf16, this, out);
    // A character substituted on the way in stays an incomplete conversion.
    return CombineStatus(first, second);
}

int GUTF8Encoding::ToUnicode(const GBuffer& in, GUnicodeEncoding*, GBuffer& out)
{
    if (&in == &out)
    {
        GBuffer copy(in);
        return ToUnicode(copy, nullptr, out);
    }
    out.Assign(nullptr, 0);
    int n = in.GetLength();
    if (n == 0)
        return kStatusComplete;

    // Never more units than bytes: the output is sized once.
    int capacityUnits = n < kMaxUnits ? n : kMaxUnits;
    out.SetLength(capacityUnits * 2);
    char* begin = out.GetWritableCString();
    char* p = begin;
    char* limit = begin + static_cast<size_t>(capacityUnits) * 2;

    const auto* it = reinterpret_cast<const unsigned char*>(in.GetData());
    // The unit limit can only cut texts of more than kMaxUnits bytes.
    const int status = n <= kMaxUnits ? DecodeToUnits<false>(it, it + n, p, limit)
                                      : DecodeToUnits<true>(it, it + n, p, limit);
    if (status == kStatusFailed)
    {
        out.Assign(nullptr, 0);
        return status;
    }
    out.SetLength(static_cast<int>(p - begin));
    return status;
}

int GUTF8Encoding::FromUTF16(const GBuffer& in, GBuffer& out)
{
    if (&in == &out)
    {
        GBuffer copy(in);
        return FromUTF16(copy, out);
    }
    out.Assign(nullptr, 0);
    int status = (in.GetLength() % 2) != 0 ? kStatusPartial : kStatusComplete;
    const int units = in.GetLength() / 2;
    if (units == 0)
        return status;
    const auto* source = reinterpret_cast<const unsigned char*>(in.GetData());
    // At most three bytes per unit: the output is sized once.
    int64_t room = int64_t{units} * 3;
    if (room > INT32_MAX - 2)
    {
        // Only for huge texts: the exact size (too long still throws 40290).
        room = 0;
        for (int i = 0; i < units; ++i)
        {
            const uint16_t u = LoadUnit(source + 2 * i);
            room += u < 0x80 ? 1 : u < 0x800 || (u >= 0xD800 && u <= 0xDFFF) ? 2 : 3;
        }
    }
    out.SetLength(static_cast<int>(std::min<int64_t>(room, INT32_MAX)));
    auto* begin = reinterpret_cast<unsigned char*>(out.GetWritableCString());
    unsigned char* d = begin;
    bool zero = false;
    int i = 0;
    while (i < units)
    {
        const std::ptrdiff_t run = NarrowASCII(source + 2 * i, units - i, d, zero);
        i += static_cast<int>(run);
        d += run;
        // A run of other units, up to the next ASCII one.
        while (i < units)
        {
            const uint32_t u = LoadUnit(source + 2 * i);
            if (u < 0x80)
                break;
#if defined(__SSE2__)
            // A run of units from 0x80 to 0x7FF, eight at a time: each becomes
            // a lead and a continuation byte (there is room for three bytes
            // per unit).
            if (u < 0x800 && units - i >= 8)
            {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 2 * i));
                const __m128i ok = _mm_and_si128(_mm_cmpgt_epi16(v, _mm_set1_epi16(0x7F)),
                                                 _mm_cmplt_epi16(v, _mm_set1_epi16(0x800)));
                const __m128i lead = _mm_or_si128(_mm_srli_epi16(v, 6), _mm_set1_epi16(0xC0));
                const __m128i next =
                    _mm_or_si128(_mm_and_si128(v, _mm_set1_epi16(0x3F)), _mm_set1_epi16(0x80));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(lead, _mm_slli_epi16(next, 8)));
                const unsigned good = static_cast<unsigned>(_mm_movemask_epi8(ok));
                // Two bits per unit: the bytes written for the units before
                // the first other one.
                const int bytes = good == 0xFFFF ? 16 : __builtin_ctz(~good);
                d += bytes;
                i += bytes / 2;
                continue;
            }
#endif
            if (u < 0x800)
            {
                d[0] = static_cast<unsigned char>(0xC0 | (u >> 6));
                d[1] = static_cast<unsigned char>(0x80 | (u & 0x3F));
                d += 2;
                ++i;
            }
            else if (u < 0xD800 || u > 0xDFFF)
            {
                d[0] = static_cast<unsigned char>(0xE0 | (u >> 12));
                d[1] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
                d[2] = static_cast<unsigned char>(0x80 | (u & 0x3F));
                d += 3;
                ++i;
            }
            else
            {
                // Surrogates: utfcpp joins a pair and rejects a lone one.
                char16_t pair[2];
                const int count = i + 1 < units ? 2 : 1;
                std::memcpy(pair, source + 2 * i, static_cast<size_t>(count) * 2);
                try
                {
                    d = utf8::utf16to8(pair, pair + count, d);
                }
                catch (const utf8::exception&)
                {
                    out.Assign(nullptr, 0);
                    return kStatusFailed;
                }
                i += count;
            }
        }
    }
    if (zero)
        status = kStatusPartial;
    out.SetLength(static_cast<int>(d - begin));
    return status;
}

int GUTF8Encoding::ToUTF8(const GBuffer& in, GUTF8Encoding*, GBuffer& out)
{
    out = in;
    return kStatusComplete;
}

bool GUTF8Encoding::GetCharCodes(const GBuffer& in, GTable<GCharCode>& codes)
{
    codes.RemoveAll();
    int n = in.GetLength();
    if (n == 0)
        return true;
    const char* it = in.GetData();
    const char* end = it + n;
    std::vector<uint32_t> codePoints;
    try
    {
        while (it != end)
            codePoints.push_back(utf8::next(it, end));
    }
    catch (const utf8::exception&)
    {
        codes.RemoveAll();
        return false;
    }

    GEncoding* unicode = GetUnicode();
    GCharCode code;
    GBuffer units;
    GBuffer bytes;
    for (uint32_t cp : codePoints)
    {
        code.SetUnicode(cp);
        code.GetUTF16(units);
        if (unicode->ToUTF8(units, this, bytes) != kStatusComplete)
        {
            codes.RemoveAll();
            return false;
        }
        codes.Append(GCharCode(bytes));
    }
    return true;
}

bool GUTF8Encoding::GetGlyphName(const GCharCode& code, GBuffer& name)
{
    name.Assign(nullptr, 0);
    GBuffer bytes;
    code.GetBytes(bytes);
    GBuffer units;
    if (ToUnicode(bytes, UnicodeTarget(), units) != kStatusComplete)
        return false;
    GCharCode unicodeCode;
    unicodeCode.SetUTF16(units);
    return GetUnicode()->GetGlyphName(unicodeCode, name);
}

void GUTF8Encoding::GetCharCode(const GBuffer& glyphName, GCharCode& code)
{
    GBuffer units;
    GBuffer bytes;
    const bool found = GetGlyphNameUnits(glyphName, units);
    code.Clear();
    if (found && GetUnicode()->ToUTF8(units, this, bytes) == kStatusComplete)
        code.Assign(bytes);
}

const GBuffer& GUTF8Encoding::GetName() const
{
    return Name();
}

GUTF8Encoding* GUTF8Encoding::GetInstance()
{
    return static_cast<GUTF8Encoding*>(GetBuiltIn(kBuiltInUTF8));
}

void GUTF8Encoding::SetInstance(GUTF8Encoding* encoding)
{
    SetBuiltIn(kBuiltInUTF8, encoding);
}
