#include "foundation/text/GSimpleEncoding.h"

#include <cstring>

#include "foundation/text/GUnicodeEncoding.h"

namespace
{
template <typename Key, typename Value>
const Value* LookUp(const GHashTable<Key, Value>& table, const Key& key)
{
    typename GHashTable<Key, Value>::Position position;
    if (!table.Find(key, position))
        return nullptr;
    return &table.GetValueAt(position.slot);
}

unsigned short SubstitutionUnit()
{
    return static_cast<unsigned short>(
        static_cast<short>(static_cast<signed char>(GEncoding::GetSubstitutionChar())));
}
} // namespace

GSimpleEncoding::GSimpleEncoding(const GBuffer& name)
    : mName(name), mNameToByte(256), mUnicodeToByte(256), mSingleUnit{}
{
    mGlyphNames.SetCount(256);
    mNamed.SetCount(256);
    for (int i = 0; i < 256; ++i)
        mNamed[i] = 0;
    mUnicodeOf.SetCount(256);
}

GSimpleEncoding::~GSimpleEncoding() = default;

void GSimpleEncoding::DefineCode(unsigned char byte, const GBuffer& glyphName, const GCharCode& unicode,
                                 bool keepEmptyName)
{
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
        mSingleUnit[byte] = unicode.GetLength() == 2 ? (kSingleUnit | unicode.GetValue()) : 0;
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

int GSimpleEncoding::ToUnicode(const GBuffer& in, GUnicodeEncoding*, GBuffer& out)
{
    const int n = in.GetLength();
    out.SetLength(0);
    if (n == 0)
        return kStatusComplete;
    out.Reserve(2 * n);
    const unsigned char* src = reinterpret_cast<const unsigned char*>(in.GetData());
    const unsigned short substitute = SubstitutionUnit();
    int status = kStatusComplete;
    int i = 0;
    while (i < n)
    {
        // Runs of single-unit characters are written straight into the block.
        int run = i;
        while (run < n && mSingleUnit[src[run]] != 0)
            ++run;
        if (run > i)
        {
            const int start = out.GetLength();
            out.SetLength(start + 2 * (run - i));
            char* dst = out.GetWritableCString() + start;
            for (; i < run; ++i, dst += 2)
            {
                const unsigned short unit = static_cast<unsigned short>(mSingleUnit[src[i]]);
                std::memcpy(dst, &unit, 2);
            }
            continue;
        }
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
        ++i;
    }
    return status;
}

int GSimpleEncoding::FromUnicode(const GBuffer& utf16, GBuffer& out)
{
    const int units = utf16.GetLength() / 2;
    out.SetLength(0);
    // A stray last byte is no character; dropping it makes the result partial.
    int status = (utf16.GetLength() % 2) != 0 ? kStatusPartial : kStatusComplete;
    if (units == 0)
        return status;
    out.SetLength(units);
    char* dst = out.GetWritableCString();
    const char* src = utf16.GetData();
    const char substitute = GetSubstitutionChar();
    GCharCode code;
    for (int i = 0; i < units; ++i)
    {
        unsigned short unit;
        std::memcpy(&unit, src + 2 * i, 2);
        code.Set(unit);
        const unsigned char* byte = LookUp(mUnicodeToByte, code);
        if (byte != nullptr)
        {
            dst[i] = static_cast<char>(*byte);
        }
        else
        {
            dst[i] = substitute;
            status = kStatusPartial;
        }
    }
    return status;
}

bool GSimpleEncoding::GetCharCodes(const GBuffer& in, GTable<GCharCode>& codes)
{
    codes.RemoveAll();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(in.GetData());
    codes.SetCapacity(in.GetLength());
    for (int i = 0; i < in.GetLength(); ++i)
        codes.Append(GCharCode(p[i]));
    return true;
}

bool GSimpleEncoding::GetGlyphName(const GCharCode& code, GBuffer& name)
{
    if (code.GetLength() == 1)
    {
        const unsigned int byte = code.GetByte();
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
