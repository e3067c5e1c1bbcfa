/*
 * Converts between single-byte text and UTF-16 through 256-entry tables indexed by byte, with two
 * hash tables for the way back. All the short DefineCode forms end in the four-argument one, which
 * fills the forward and reverse tables together; the conversions and look-ups then just read them.
 * mUnit is a shortcut for mUnicodeOf and must agree with it, since ToUnicode uses a non-zero unit
 * without looking further. A byte with no character still yields a unit, the substitution
 * character, and lowers the status to kStatusPartial.
 */
#include "foundation/text/GSimpleEncoding.h"

#include <cstdint>
#include <cstring>

#include "foundation/text/GUnicodeEncoding.h"

namespace
{
template <typename Key, typename Value>
const Value* LookUp(const GHashTable<Key, Value>& table, const Key& key)
{
    return table.FindValue(key);
}

// The character is widened with its sign, so 0x3F gives U+003F but a byte of 0x80 would give
// 0xFF80, not 0x0080.
unsigned short SubstitutionUnit()
{
    return static_cast<unsigned short>(
        static_cast<short>(static_cast<signed char>(GEncoding::GetSubstitutionChar())));
}
} // namespace

GSimpleEncoding::GSimpleEncoding(const GBuffer& name)
    : mName(name), mNameToByte(256), mUnicodeToByte(256), mUnit{}
{
    mGlyphNames.SetCount(256);
    mNamed.SetCount(256);
    // The flags are cleared by hand, so nothing depends on what SetCount leaves in new entries. A
    // zero flag means "no name".
    for (int i = 0; i < 256; ++i)
        mNamed[i] = 0;
    mUnicodeOf.SetCount(256);
}

GSimpleEncoding::~GSimpleEncoding() = default;

void GSimpleEncoding::DefineCode(unsigned char byte, const GBuffer& glyphName, const GCharCode& unicode,
                                 bool keepEmptyName)
{
    // Name and character are set independently: a call that brings only one of them leaves the
    // other as an earlier call set it. An empty name counts as a definition only with
    // keepEmptyName, and GetGlyphName then succeeds with an empty name.
    if (keepEmptyName || glyphName.GetLength() > 0)
    {
        mGlyphNames[byte] = glyphName;
        mNamed[byte] = 1;
        if (LookUp(mNameToByte, glyphName) == nullptr)
            mNameToByte.Set(glyphName, byte);
    }
    if (unicode.GetLength() > 0)
    {
        unicode.GetUTF16(mUnicodeOf[byte]);
        // A pair (4 bytes) and U+0000 both store 0, which sends ToUnicode to mUnicodeOf for the
        // real answer.
        mUnit[byte] = unicode.GetLength() == 2 ? static_cast<unsigned short>(unicode.GetValue()) : 0;
        if (LookUp(mUnicodeToByte, unicode) == nullptr)
            mUnicodeToByte.Set(unicode, byte);
    }
}

void GSimpleEncoding::DefineCode(unsigned char byte, const GBuffer& glyphName, unsigned short unicode)
{
    DefineCode(byte, glyphName, GCharCode(unicode), false);
}

void GSimpleEncoding::DefineCode(unsigned char byte, const GBuffer& glyphName)
{
    DefineCode(byte, glyphName, GCharCode(), false);
}

void GSimpleEncoding::DefineCode(unsigned char byte, const GCharCode& unicode)
{
    DefineCode(byte, GBuffer::GetEmpty(), unicode, false);
}

void GSimpleEncoding::DefineCode(unsigned char byte, unsigned short unicode)
{
    DefineCode(byte, GBuffer::GetEmpty(), GCharCode(unicode), false);
}

bool GSimpleEncoding::IsCodeDefined(unsigned char byte) const
{
    return mNamed[byte] != 0 || mUnicodeOf[byte].GetLength() > 0;
}

// The output is emptied before the input is read, so in and out must be different buffers.
int GSimpleEncoding::ToUnicode(const GBuffer& in, GUnicodeEncoding*, GBuffer& out)
{
    const int n = in.GetLength();
    out.SetLength(0);
    if (n == 0)
        return kStatusComplete;
    out.SetLength(2 * n);
    char* dst = out.GetWritableCString();
    const unsigned char* src = reinterpret_cast<const unsigned char*>(in.GetData());
    const unsigned short substitute = SubstitutionUnit();
    int status = kStatusComplete;
    int i = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Four bytes at a time while all of them are plain single units.
    for (; i + 4 <= n; i += 4)
    {
        const std::uint64_t u0 = mUnit[src[i]];
        const std::uint64_t u1 = mUnit[src[i + 1]];
        const std::uint64_t u2 = mUnit[src[i + 2]];
        const std::uint64_t u3 = mUnit[src[i + 3]];
        // The tests are joined with | so that a group of four costs one branch. On a zero the loop
        // ends with i at the start of the group, and the loop below redoes it and handles the rest
        // of the text.
        if ((u0 == 0) | (u1 == 0) | (u2 == 0) | (u3 == 0))
            break;
        // The first unit goes into the low bits, which a little-endian machine stores first:
        // 0x0041 and 0x0042 become the bytes 41 00 42 00.
        const std::uint64_t packed = u0 | (u1 << 16) | (u2 << 32) | (u3 << 48);
        std::memcpy(dst + 2 * i, &packed, 8);
    }
#endif
    for (; i < n; ++i)
    {
        unsigned short unit = mUnit[src[i]];
        if (unit == 0)
        {
            const GBuffer& units = mUnicodeOf[src[i]];
            if (units.GetLength() == 0)
            {
                unit = substitute;
                status = kStatusPartial;
            }
            else if (units.GetLength() == 2)
            {
                std::memcpy(&unit, units.GetData(), 2);
            }
            else
            {
                break; // a character of two units
            }
        }
        std::memcpy(dst + 2 * i, &unit, 2);
    }
    if (i == n)
        return status;

    // Characters outside the BMP make the text longer than two bytes a byte.
    out.SetLength(2 * i);
    // Everything before i is kept and the rest is appended. With five bytes and a pair at index 2,
    // the text is cut to 4 bytes and grows to 12. A partial status from the first loop carries
    // over.
    for (; i < n; ++i)
    {
        const GBuffer& units = mUnicodeOf[src[i]];
        if (units.GetLength() > 0)
        {
            out += units;
        }
        else
        {
            out.AppendWideChar(substitute);
            status = kStatusPartial;
        }
    }
    return status;
}

int GSimpleEncoding::FromUnicode(const GBuffer& utf16, GBuffer& out)
{
    GCharCode code;
    return GUnicodeEncoding::ConvertToBytes(utf16, out,
                                            [&](unsigned short unit, unsigned char& byte)
                                            {
                                                code.Set(unit);
                                                const unsigned char* found = LookUp(mUnicodeToByte, code);
                                                if (found == nullptr)
                                                    return false;
                                                byte = *found;
                                                return true;
                                            });
}

bool GSimpleEncoding::GetCharCodes(const GBuffer& in, GTable<GCharCode>& codes)
{
    return SplitBytes(in, codes);
}

bool GSimpleEncoding::GetGlyphName(const GCharCode& code, GBuffer& name)
{
    if (code.GetLength() == 1)
    {
        const unsigned int byte = code.GetByte();
        // The flag is tested rather than the name's length, so that a name kept empty is told
        // apart from no name.
        if (mNamed[byte] != 0)
        {
            name = mGlyphNames[byte];
            return true;
        }
    }
    name.SetLength(0);
    return false;
}

void GSimpleEncoding::GetCharCode(const GBuffer& glyphName, GCharCode& code)
{
    const unsigned char* byte = LookUp(mNameToByte, glyphName);
    if (byte != nullptr)
        code.Set(*byte);
    else
        code.Clear();
}

const GBuffer& GSimpleEncoding::GetName() const
{
    return mName;
}
