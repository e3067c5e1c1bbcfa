#include "foundation/text/GUTF8Encoding.h"

#include <cstring>
#include <iterator>
#include <vector>

#include <utf8.h>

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
} // namespace

GUTF8Encoding::~GUTF8Encoding() = default;

bool GUTF8Encoding::IsValid(const GBuffer& bytes)
{
    int n = bytes.GetLength();
    if (n == 0)
        return true;
    const char* begin = bytes.GetData();
    const char* end = begin + n;
    return utf8::find_invalid(begin, end) == end && std::memchr(begin, 0, static_cast<size_t>(n)) == nullptr;
}

int GUTF8Encoding::ConvertFrom(const GBuffer& in, GEncoding* source, GBuffer& out)
{
    out.Assign(nullptr, 0);
    if (in.GetLength() == 0)
        return kStatusComplete;
    // UTF-16's own ToUnicode is a plain copy (status 1): skip it.
    if (source == GetUnicode())
        return source->ToUTF8(in, this, out);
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
    out.Assign(nullptr, 0);
    int n = in.GetLength();
    if (n == 0)
        return kStatusComplete;

    // Never more units than bytes.
    int capacityUnits = n < kMaxUnits ? n : kMaxUnits;
    out.SetLength(capacityUnits * 2);
    char* begin = out.GetWritableCString();
    char* p = begin;
    char* limit = begin + static_cast<size_t>(capacityUnits) * 2;

    const unsigned char* it = reinterpret_cast<const unsigned char*>(in.GetData());
    const unsigned char* end = it + n;
    int status = kStatusComplete;
    try
    {
        while (it != end)
        {
            if (p == limit)
            {
                status = kStatusPartial;
                break;
            }
            unsigned char b = *it;
            if (b < 0x80)
            {
                // ASCII needs no validation; a zero byte is kept but marks
                // the text as partly converted.
                if (b == 0)
                    status = kStatusPartial;
                PutUnit(p, b);
                ++it;
                continue;
            }
            uint32_t cp = utf8::next(it, end);
            if (cp <= 0xFFFF)
                PutUnit(p, static_cast<unsigned short>(cp));
            else
            {
                if (limit - p < 4)
                {
                    status = kStatusPartial;
                    break;
                }
                cp -= 0x10000;
                PutUnit(p, static_cast<unsigned short>(0xD800 + (cp >> 10)));
                PutUnit(p, static_cast<unsigned short>(0xDC00 + (cp & 0x3FF)));
            }
        }
    }
    catch (const utf8::exception&)
    {
        out.Assign(nullptr, 0);
        return kStatusFailed;
    }
    out.SetLength(static_cast<int>(p - begin));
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
