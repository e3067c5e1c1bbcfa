/*
 * Stores a character code as a string of up to 255 bytes, most significant byte first, and
 * converts it to and from integers, Unicode code points and UTF-16 text. Short codes sit inside
 * the object; longer ones live in an allocator block whose pointer occupies the same storage. The
 * length byte is therefore the key to the shared state: it gives the block size when freeing, so a
 * block must be released before the length changes. The setters go through Resize, which keeps
 * that order.
 */
#include "foundation/core/GCharCode.h"

#include "foundation/core/GAllocator.h"
#include "foundation/core/GBuffer.h"
#include "foundation/core/GChecks.h"

#include <cstring>
#include <utility>

namespace
{

constexpr int kMaxLength = 255;

} // namespace

// The constructors that set or copy bytes delegate to the default one first, because Resize reads
// the current length and may free a block before anything is stored.
GCharCode::GCharCode(unsigned char code) : GCharCode()
{
    Set(code);
}

GCharCode::GCharCode(unsigned short code) : GCharCode()
{
    Set(code);
}

GCharCode::GCharCode(unsigned int code, int byteCount) : GCharCode()
{
    Set(code, byteCount);
}

GCharCode::GCharCode(const void* data, int length) : GCharCode()
{
    Assign(data, length);
}

GCharCode::GCharCode(const GBuffer& bytes) : GCharCode()
{
    Assign(bytes);
}

GCharCode::GCharCode(const GCharCode& other) : GCharCode()
{
    Assign(other.GetData(), other.mLength);
}

GCharCode::GCharCode(GCharCode&& other) noexcept : mLength(other.mLength)
{
    // A long code's block changes hands with the pointer held in the storage.
    std::memcpy(mStorage, other.mStorage, kInline);
    // With its length at zero, the source no longer counts as owner of the block, so its
    // destructor will not free it a second time.
    other.mLength = 0;
}

GCharCode& GCharCode::operator=(const GCharCode& other)
{
    if (this != &other)
        Assign(other.GetData(), other.mLength);
    return *this;
}

GCharCode& GCharCode::operator=(GCharCode&& other) noexcept
{
    if (this != &other)
    {
        // The old block has to go before the storage is overwritten, since the storage holds the
        // only pointer to it.
        Clear();
        std::memcpy(mStorage, other.mStorage, kInline);
        mLength = other.mLength;
        other.mLength = 0;
    }
    return *this;
}

GCharCode::~GCharCode()
{
    Clear();
}

unsigned char* GCharCode::Block() const
{
    unsigned char* block;
    // The pointer is copied bytewise because the storage is a plain byte array, not a pointer
    // object.
    std::memcpy(&block, mStorage, sizeof block);
    return block;
}

void GCharCode::SetBlock(unsigned char* block)
{
    std::memcpy(mStorage, &block, sizeof block);
}

const unsigned char* GCharCode::GetData() const
{
    return IsLong() ? Block() : mStorage;
}

void GCharCode::Clear()
{
    if (IsLong())
        GAllocator::GetInstance().Free(Block(), mLength);
    mLength = 0;
}

// Returns writable bytes for the new length. When the length is unchanged the old content stays;
// otherwise the content is lost and the caller must fill in every byte.
unsigned char* GCharCode::Resize(int length)
{
    G_CHECK(length >= 0 && length <= kMaxLength);
    if (length < 0)
        length = 0;
    if (length > kMaxLength)
        length = kMaxLength;
    if (length == mLength)
        return Bytes();
    Clear();
    if (length > kInline)
        SetBlock(static_cast<unsigned char*>(
            GAllocator::GetInstance().Allocate(static_cast<std::uint64_t>(length))));
    mLength = static_cast<std::uint8_t>(length);
    return Bytes();
}

void GCharCode::Set(unsigned char code)
{
    Resize(1)[0] = code;
}

void GCharCode::Set(unsigned short code)
{
    unsigned char* p = Resize(2);
    p[0] = static_cast<unsigned char>(code >> 8);
    p[1] = static_cast<unsigned char>(code);
}

// Keeps the low byteCount bytes of the code and drops higher ones: 0x12345 with two bytes is
// stored as 23 45. A count outside 0 to 4 leaves the object unchanged, and 0 empties it.
void GCharCode::Set(unsigned int code, int byteCount)
{
    if (byteCount < 0 || byteCount > 4)
        return;
    unsigned char* p = Resize(byteCount);
    for (int i = byteCount - 1; i >= 0; --i)
    {
        p[i] = static_cast<unsigned char>(code);
        code >>= 8;
    }
}

void GCharCode::Set(unsigned int value)
{
    // Picks the fewest bytes that hold the value; zero still takes one.
    int count = value < 0x100u ? 1 : value <= 0xFFFFu ? 2 : value <= 0xFFFFFFu ? 3 : 4;
    Set(value, count);
}

void GCharCode::Assign(const void* data, int length)
{
    if (data == nullptr || length <= 0)
    {
        Clear();
        return;
    }
    G_CHECK(length <= kMaxLength);
    if (length > kMaxLength)
        length = kMaxLength;
    // The source may be this code's own bytes, which Resize can free.
    unsigned char copy[kMaxLength];
    std::memcpy(copy, data, static_cast<std::size_t>(length));
    std::memcpy(Resize(length), copy, static_cast<std::size_t>(length));
}

void GCharCode::Assign(const GBuffer& bytes)
{
    Assign(bytes.GetData(), bytes.GetLength());
}

void GCharCode::GetBytes(GBuffer& out) const
{
    out.Assign(GetData(), mLength);
}

unsigned int GCharCode::GetValue() const
{
    if (mLength < 1 || mLength > 4)
        return 0;
    unsigned int value = 0;
    // Reading the storage directly relies on codes of up to four bytes being held inline.
    for (int i = 0; i < mLength; ++i)
        value = value << 8 | mStorage[i];
    return value;
}

unsigned int GCharCode::GetByte() const
{
    return mLength == 1 ? mStorage[0] : 0;
}

unsigned int GCharCode::GetValue16() const
{
    if (mLength == 1)
        return mStorage[0];
    if (mLength == 2)
        return static_cast<unsigned int>(mStorage[0]) << 8 | mStorage[1];
    return 0;
}

// Unsigned subtraction wraps, so a smaller value minus a larger one comes out negative. Codes that
// are empty or longer than four bytes count as 0.
int GCharCode::Difference(const GCharCode& other) const
{
    return static_cast<int>(GetValue() - other.GetValue());
}

void GCharCode::Advance(int n)
{
    if (n == 0)
        return;
    if (mLength <= 4)
    {
        // Keeping the length makes the sum wrap within it: the one-byte code FF advanced by 1
        // becomes 00.
        Set(GetValue() + static_cast<unsigned int>(n), mLength);
        return;
    }
    // Adding n one at a time with the carry out of the first byte lost is
    // adding n modulo 256^length; a negative step subtracts the same way.
    unsigned char* p = Bytes();
    bool up = n > 0;
    // Negating in 64 bits gives the magnitude of even the lowest int without overflow.
    unsigned long long step = up ? static_cast<unsigned long long>(n) : 0ull - static_cast<long long>(n);
    unsigned int carry = 0;
    for (int i = mLength - 1; i >= 0 && (step != 0 || carry != 0); --i)
    {
        unsigned int digit = static_cast<unsigned int>(step & 0xFF);
        step >>= 8;
        int b = p[i];
        if (up)
        {
            unsigned int sum = static_cast<unsigned int>(b) + digit + carry;
            p[i] = static_cast<unsigned char>(sum);
            carry = sum >> 8;
        }
        else
        {
            // A negative difference borrows from the next higher byte: 00 minus 1 stores FF and
            // carries 1.
            int diff = b - static_cast<int>(digit) - static_cast<int>(carry);
            carry = diff < 0 ? 1 : 0;
            p[i] = static_cast<unsigned char>(diff + (diff < 0 ? 256 : 0));
        }
    }
}

bool GCharCode::SetUnicode(unsigned int codePoint)
{
    if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint >= 0x110000)
        return false;
    if (codePoint <= 0xFFFF)
    {
        Set(codePoint, 2);
        return true;
    }
    // For example, U+1F600 less 0x10000 is 0xF600, giving the surrogates D83D and DE00.
    unsigned int high = 0xD800 + ((codePoint - 0x10000) >> 10);
    unsigned int low = 0xDC00 + (codePoint & 0x3FF);
    Set(high << 16 | low, 4);
    return true;
}

unsigned int GCharCode::GetUnicode() const
{
    if (mLength == 2)
        return GetValue();
    if (mLength == 4)
    {
        unsigned int hi = static_cast<unsigned int>(mStorage[0]) << 8 | mStorage[1];
        unsigned int lo = static_cast<unsigned int>(mStorage[2]) << 8 | mStorage[3];
        // The constant is 0xD800 * 1024 + 0xDC00 - 0x10000, which removes both surrogate bases and
        // adds the 0x10000 offset back in one step. The pair is not checked here; IsValidUTF16
        // does that.
        return hi * 1024 + lo - 56613888u;
    }
    return 0;
}

bool GCharCode::IsValidUTF16() const
{
    if (mLength == 2)
    {
        unsigned int u = GetValue();
        return u < 0xD800 || u > 0xDFFF;
    }
    if (mLength == 4)
    {
        unsigned int hi = static_cast<unsigned int>(mStorage[0]) << 8 | mStorage[1];
        unsigned int lo = static_cast<unsigned int>(mStorage[2]) << 8 | mStorage[3];
        return hi >= 0xD800 && hi <= 0xDBFF && lo >= 0xDC00 && lo <= 0xDFFF;
    }
    return false;
}

void GCharCode::SetUTF16(const GBuffer& units)
{
    Assign(units);
    unsigned char* p = Bytes();
    // Each unit is rewritten in place from machine order to high byte first. An odd last byte is
    // left as it was.
    for (int i = 0; i + 1 < mLength; i += 2)
    {
        unsigned short u;
        std::memcpy(&u, p + i, 2);
        p[i] = static_cast<unsigned char>(u >> 8);
        p[i + 1] = static_cast<unsigned char>(u);
    }
}

void GCharCode::GetUTF16(GBuffer& out) const
{
    out.Assign(GetData(), mLength);
    char* p = out.GetWritableCString();
    for (int i = 0; i + 1 < mLength; i += 2)
        std::swap(p[i], p[i + 1]);
}

bool GCharCode::operator==(const GCharCode& other) const
{
    return mLength == other.mLength && std::memcmp(GetData(), other.GetData(), mLength) == 0;
}

int GCharCode::Order(const GCharCode& other) const
{
    // Shorter codes sort first, so FF comes before 01 00; at equal length the byte order matches
    // the numeric order.
    if (mLength != other.mLength)
        return mLength < other.mLength ? -1 : 1;
    return std::memcmp(GetData(), other.GetData(), mLength);
}

unsigned int GCharCode::Hash() const
{
    if (mLength <= 4)
        return GetValue();
    GBuffer bytes;
    // Borrowing lets the buffer hash the bytes without copying or owning them.
    bytes.Borrow(reinterpret_cast<const char*>(GetData()), mLength);
    return bytes.Hash();
}
