/*
 * Keeps a run of bytes, read as 8-bit or 16-bit text, either in a block the buffer owns or in
 * outside storage it merely points to. AssignStatic and Borrow set up the second kind, and
 * MakeOwned or a growing append later moves the content into a block from GAllocator. The paths
 * that grow or replace content leave two spare bytes behind it in an owned block, so that
 * GetCString can terminate either kind of text in place. When a block has to be replaced, the old
 * content is copied first, then the old block is freed and the new one recorded.
 */
#include "foundation/core/GBuffer.h"

#include "foundation/core/GAllocator.h"
#include "foundation/core/GCharCode.h"
#include "foundation/core/GChecks.h"
#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"

#include <algorithm>
#include <cstring>
#include <string.h>
#include <limits>
#include <utility>

namespace
{

// Returned by GetCString for a buffer without storage: zero-terminated as
// 8-bit and as 16-bit text.
alignas(4) const char kEmptyText[4] = {0, 0, 0, 0};

constexpr std::int64_t kMaxSize = std::numeric_limits<std::int32_t>::max();

[[noreturn]] void ThrowTooLong()
{
    throw GSimpleException(GMessageID::kBufferTooLong);
}

// The block size for content of n bytes plus the two spare bytes.
std::uint32_t NeedFor(std::int64_t n)
{
    // The sum is formed in 64 bits, so a length near the limit cannot wrap before the test. The
    // longest content that passes is two bytes short of kMaxSize.
    if (n < 0 || n + 2 > kMaxSize)
        ThrowTooLong();
    return static_cast<std::uint32_t>(n + 2);
}

// A block size with a third added for growth, never below 8.
std::uint32_t GrownSize(std::int64_t c)
{
    // A request of 12 gives 12 + 4 = 16; a request of 3 would give 4 and is raised to 8. The extra
    // third keeps a run of small appends from allocating each time.
    std::int64_t size = std::max<std::int64_t>(8, c + c / 3);
    if (c < 0 || size > kMaxSize)
        ThrowTooLong();
    return static_cast<std::uint32_t>(size);
}

char* AllocateBlock(std::uint32_t size)
{
    return static_cast<char*>(GAllocator::GetInstance().Allocate(size));
}

void FreeBlock(char* block, std::uint32_t size)
{
    GAllocator::GetInstance().Free(block, size);
}

// Tells whether p starts inside the block. The addresses are compared as integers because ordering
// pointers into unrelated objects has no defined result.
bool Overlaps(const void* p, const char* block, std::uint32_t size)
{
    auto a = reinterpret_cast<std::uintptr_t>(p);
    auto b = reinterpret_cast<std::uintptr_t>(block);
    return block != nullptr && a >= b && a < b + size;
}

// Reads through memcpy because 16-bit text may start at an odd address. The unit comes out in the
// machine's own byte order.
unsigned short ReadUnit(const char* p)
{
    unsigned short u;
    std::memcpy(&u, p, 2);
    return u;
}

} // namespace

const GBuffer& GBuffer::GetEmpty()
{
    // Made on first use: a buffer without storage allocates nothing.
    static const GBuffer empty;
    return empty;
}

GBuffer::GBuffer(const char* text) : GBuffer()
{
    if (text != nullptr)
    {
        int length = static_cast<int>(std::min<std::size_t>(std::strlen(text), kMaxSize));
        // The extra byte takes the terminator along. For "hello" the length is 5, the block 7
        // bytes, and 6 bytes are copied.
        CopyFrom(text, length, length + 1);
    }
}

GBuffer::GBuffer(const void* data, int length) : GBuffer()
{
    CopyFrom(data, length, length);
}

// Copying an owned buffer duplicates its content, while copying one that points to outside storage
// shares the pointer. That storage must then outlive the copy as well. An empty source gives a
// buffer without storage, even if the source still holds a block.
GBuffer::GBuffer(const GBuffer& other) : GBuffer()
{
    if (other.mLength <= 0)
        return;
    if (other.IsOwned())
    {
        // The full block size is passed as the number of readable bytes; CopyFrom cuts it to the
        // content plus two, so a terminator already behind the content comes along.
        CopyFrom(other.mData, other.mLength, static_cast<int>(other.BlockSize()));
    }
    else
    {
        mData = other.mData;
        mLength = other.mLength;
        mCapacity = other.mCapacity;
    }
}

GBuffer::GBuffer(GBuffer&& other) noexcept
    : mData(other.mData), mLength(other.mLength), mCapacity(other.mCapacity)
{
    // The source must forget the block, or both destructors would free it.
    other.mData = nullptr;
    other.mLength = 0;
    other.mCapacity = 0;
}

GBuffer::~GBuffer()
{
    FreeOwned();
}

// Drops the storage but leaves mLength alone: Reserve and the append paths rely on it to keep the
// content length while they switch blocks. Outside storage is merely forgotten.
void GBuffer::FreeOwned()
{
    // Blocks carry no header, so the size given here must match the one the block was allocated
    // with.
    if (IsOwned())
        FreeBlock(mData, BlockSize());
    mData = nullptr;
    mCapacity = 0;
}

// An owned block is kept for the next assignment; outside storage is let go, since it could not be
// written to anyway.
void GBuffer::Empty()
{
    mLength = 0;
    if (!IsOwned())
    {
        mData = nullptr;
        mCapacity = 0;
    }
}

GBuffer& GBuffer::operator=(const GBuffer& other)
{
    if (this == &other)
        return *this;
    if (other.mLength <= 0)
    {
        Empty();
    }
    else if (other.IsOwned())
    {
        CopyFrom(other.mData, other.mLength, static_cast<int>(other.BlockSize()));
    }
    else
    {
        FreeOwned();
        mData = other.mData;
        mLength = other.mLength;
        mCapacity = other.mCapacity;
    }
    return *this;
}

// Swapping hands the old content to the other buffer, which frees it later. Moving a buffer onto
// itself changes nothing.
GBuffer& GBuffer::operator=(GBuffer&& other) noexcept
{
    Swap(other);
    return *this;
}

GBuffer& GBuffer::operator=(const char* text)
{
    if (text == nullptr)
    {
        Empty();
    }
    else
    {
        int length = static_cast<int>(std::min<std::size_t>(std::strlen(text), kMaxSize));
        CopyFrom(text, length, length + 1);
    }
    return *this;
}

void GBuffer::Swap(GBuffer& other) noexcept
{
    std::swap(mData, other.mData);
    std::swap(mLength, other.mLength);
    std::swap(mCapacity, other.mCapacity);
}

void GBuffer::Assign(const void* data, int length)
{
    CopyFrom(data, length, length);
}

// Sets the content to length bytes but reads copyLength bytes from the source, which lets callers
// bring along a terminator. copyLength must not exceed what is readable at data. Null data or a
// length of zero or less empties the buffer.
void GBuffer::CopyFrom(const void* data, int length, int copyLength)
{
    if (data == nullptr || length <= 0)
    {
        Empty();
        return;
    }
    std::uint32_t need = NeedFor(length);
    // Never writes past the needed size: for a length of 5 the need is 7, so a copyLength of 32
    // from a large source block is cut to 7.
    std::size_t copied = static_cast<std::size_t>(std::clamp<std::int64_t>(copyLength, 0, need));
    if (IsOwned() && BlockSize() >= need)
    {
        // The source may be part of this same block, as when Mid writes its result back into the
        // buffer it reads, so the ranges can overlap.
        std::memmove(mData, data, copied);
    }
    else
    {
        char* block = AllocateBlock(need);
        std::memcpy(block, data, copied);
        // The old block goes only after the copy, because data may point into it.
        FreeOwned();
        SetOwnedBlock(block, need);
    }
    mLength = length;
}

// Points at the text without copying it, so the text must stay in place and unchanged for as long
// as this buffer, or a copy sharing the pointer, uses it.
void GBuffer::AssignStatic(const char* text)
{
    if (text == nullptr || *text == 0)
    {
        Empty();
        return;
    }
    std::size_t length = std::strlen(text);
    if (static_cast<std::int64_t>(length) + 1 > kMaxSize)
        ThrowTooLong();
    FreeOwned();
    mData = const_cast<char*>(text);
    mLength = static_cast<std::int32_t>(length);
    // Counting the terminator in the capacity tells GetCString that the byte behind the content
    // may be read. "abc" gets length 3 and capacity 4 and is later returned without a copy.
    mCapacity = static_cast<std::uint32_t>(length + 1);
}

// Like AssignStatic, but for data that need not be terminated. The capacity says how many bytes
// are readable; -1 means just the content, in which case GetCString has to make a copy.
void GBuffer::Borrow(const char* data, int length, int capacity)
{
    if (data == nullptr || length <= 0)
    {
        Empty();
        return;
    }
    if (capacity == -1)
        capacity = length;
    G_CHECK(capacity >= length);
    capacity = std::max(capacity, length);
    FreeOwned();
    mData = const_cast<char*>(data);
    mLength = length;
    mCapacity = static_cast<std::uint32_t>(capacity);
}

// Makes room for size content bytes plus the two spare ones while keeping the present content and
// length. No growth reserve is added: Reserve(10) allocates 12 bytes, and Reserve(3) the minimum
// of 8. A negative size throws.
void GBuffer::Reserve(int size)
{
    std::uint32_t need = NeedFor(size);
    if (BlockSize() >= need)
        return;
    std::uint32_t blockSize = std::max<std::uint32_t>(8, need);
    char* block = AllocateBlock(blockSize);
    if (mLength > 0)
        std::memcpy(block, mData, static_cast<std::size_t>(mLength));
    FreeOwned();
    SetOwnedBlock(block, blockSize);
}

// Bytes gained by lengthening are not initialised; the caller has to fill them. Shortening keeps
// the block.
void GBuffer::SetLength(int length)
{
    Reserve(length);
    mLength = length;
}

int GBuffer::GetCapacity() const
{
    // The two spare bytes are not offered for content: an owned block of 8 bytes reports 6.
    // Outside storage reports its full size.
    if (IsOwned())
        return static_cast<int>(BlockSize()) - 2;
    return static_cast<int>(BlockSize());
}

void GBuffer::MakeOwned()
{
    if (mData != nullptr && !IsOwned())
        CopyFrom(mData, mLength, static_cast<int>(BlockSize()));
}

// Although const, this may write the terminator or move the content into an owned block. The
// pointer holds until the buffer next changes or replaces its storage.
const char* GBuffer::GetCString() const
{
    if (mData == nullptr)
        return kEmptyText;
    if (!IsOwned())
    {
        // The byte behind the content may be read only if the capacity reaches past it, so the
        // size test must come first.
        if (static_cast<std::uint32_t>(mLength) != BlockSize() && mData[mLength] == 0)
            return mData;
        const_cast<GBuffer*>(this)->MakeOwned();
    }
    // Two zeros are written because the content may be 16-bit text, whose terminator is two bytes
    // wide. They lie in the spare bytes and do not count in mLength.
    mData[mLength] = 0;
    mData[mLength + 1] = 0;
    return mData;
}

char* GBuffer::GetWritableCString()
{
    if (mData == nullptr)
        return const_cast<char*>(kEmptyText);
    // Outside storage is copied even when it is already terminated, since the caller may write
    // through the result.
    MakeOwned();
    mData[mLength] = 0;
    mData[mLength + 1] = 0;
    return mData;
}

void GBuffer::SetWideCharAt(int index, unsigned short unit)
{
    // The index counts 16-bit units and the whole unit must lie in the content: with 5 bytes,
    // index 1 ends at byte 4 and passes, while index 2 would end at byte 6.
    G_CHECK(index >= 0 && static_cast<std::int64_t>(index) * 2 + 2 <= mLength);
    MakeOwned();
    std::memcpy(mData + static_cast<std::size_t>(index) * 2, &unit, 2);
}

void GBuffer::AppendSlow(const void* data, int length)
{
    if (data == nullptr || length <= 0)
        return;
    std::int64_t need = static_cast<std::int64_t>(mLength) + length + 2;
    if (need > kMaxSize)
        ThrowTooLong();
    // Outside storage is never extended in place, whatever its capacity. With 6 bytes held and 4
    // added, the need is 12, and a smaller block is replaced by one of 16.
    if (!IsOwned() || BlockSize() < need)
    {
        // The source may lie in the old block (appending a buffer to
        // itself), so the old block is freed only after the copy.
        std::uint32_t blockSize = GrownSize(need);
        char* block = AllocateBlock(blockSize);
        if (mLength > 0)
            std::memcpy(block, mData, static_cast<std::size_t>(mLength));
        std::memcpy(block + mLength, data, static_cast<std::size_t>(length));
        FreeOwned();
        SetOwnedBlock(block, blockSize);
    }
    else
    {
        // The source may lie in this block here too, hence a move that tolerates overlap.
        std::memmove(mData + mLength, data, static_cast<std::size_t>(length));
    }
    mLength += length;
}

GBuffer& GBuffer::operator+=(const GBuffer& other)
{
    Append(other.mData, other.mLength);
    return *this;
}

GBuffer& GBuffer::operator+=(const char* text)
{
    if (text != nullptr)
        Append(text, static_cast<int>(std::min<std::size_t>(std::strlen(text), kMaxSize)));
    return *this;
}

GBuffer& GBuffer::AppendCharSlow(char c)
{
    if (!IsOwned())
    {
        Append(&c, 1);
        return *this;
    }
    // Three bytes are the new character and the two spare ones. A block of 8 takes the sixth
    // character, but the seventh makes it grow to 7 + 2 + 2 = 11 bytes.
    if (BlockSize() < static_cast<std::int64_t>(mLength) + 3)
        GrowOwnedBlock(1);
    mData[mLength++] = c;
    return *this;
}

// Replaces an owned block by a larger one with room for count more bytes. Neither the new bytes
// nor mLength are touched; the caller writes the bytes and then raises the length.
void GBuffer::GrowOwnedBlock(int count)
{
    const std::int64_t length = static_cast<std::int64_t>(mLength) + count;
    std::int64_t size = std::max<std::int64_t>(8, length + length / 3 + 2);
    if (size > kMaxSize)
        ThrowTooLong();
    char* block = AllocateBlock(static_cast<std::uint32_t>(size));
    std::memcpy(block, mData, static_cast<std::size_t>(mLength));
    FreeOwned();
    SetOwnedBlock(block, static_cast<std::uint32_t>(size));
}

GBuffer& GBuffer::operator+=(const GCharCode& code)
{
    Append(code.GetData(), code.GetLength());
    return *this;
}

void GBuffer::AppendWideChar(unsigned short unit)
{
    if (!IsOwned())
    {
        Append(&unit, 2);
        return;
    }
    if (BlockSize() < static_cast<std::int64_t>(mLength) + 4)
        GrowOwnedBlock(2);
    std::memcpy(mData + mLength, &unit, 2);
    mLength += 2;
}

GBuffer operator+(const GBuffer& left, const GBuffer& right)
{
    GBuffer result(left);
    result += right;
    return result;
}

// Puts length bytes in the place of count bytes at position. With 6 bytes held, replacing 2 at
// position 1 by 3 gives length 7 and moves the 3-byte tail from offset 3 to 4. Null data with a
// positive length opens a gap whose bytes the caller must fill.
void GBuffer::Replace(int position, int count, const void* data, int length)
{
    G_CHECK(position >= 0 && count >= 0 && static_cast<std::int64_t>(position) + count <= mLength);
    G_CHECK(length >= 0);
    if (length < 0)
        length = 0;
    // Inserted bytes taken from this buffer's own block would be moved by the
    // tail shift below; copy them out first.
    if (data != nullptr && length > 0 && IsOwned() && Overlaps(data, mData, BlockSize()))
    {
        GBuffer copy(data, length);
        // The copy has its own block, so the nested call does not come back here. Outside storage
        // needs no such copy, as it is neither shifted nor freed below.
        Replace(position, count, copy.mData, length);
        return;
    }
    std::int64_t newLength = static_cast<std::int64_t>(mLength) - count + length;
    std::int64_t c = newLength + 2;
    if (c > kMaxSize)
        ThrowTooLong();
    std::size_t tail = static_cast<std::size_t>(mLength - position - count);
    if (!IsOwned() || BlockSize() < c)
    {
        std::uint32_t blockSize = GrownSize(c);
        char* block = AllocateBlock(blockSize);
        // The guards on both parts also keep a null mData, as in a buffer without storage, away
        // from memcpy.
        if (position > 0)
            std::memcpy(block, mData, static_cast<std::size_t>(position));
        if (tail > 0)
            std::memcpy(block + position + length, mData + position + count, tail);
        FreeOwned();
        SetOwnedBlock(block, blockSize);
    }
    else if (tail > 0 && count != length)
    {
        std::memmove(mData + position + length, mData + position + count, tail);
    }
    if (data != nullptr && length > 0)
        std::memcpy(mData + position, data, static_cast<std::size_t>(length));
    mLength = static_cast<std::int32_t>(newLength);
}

void GBuffer::Replace(int position, int count, const GBuffer& with)
{
    Replace(position, count, with.mData, with.mLength);
}

void GBuffer::Erase(int position, int count)
{
    Replace(position, count, nullptr, 0);
}

bool GBuffer::ReplaceAll(int start, const GBuffer& what, const GBuffer& with)
{
    // Find reports an empty pattern at 0, so without this exit the loop below would not end.
    if (what.mLength <= 0)
        return false;
    // Replace changes this buffer between searches, so a pattern or replacement that is the buffer
    // itself must be fixed beforehand.
    if (&what == this || &with == this)
    {
        GBuffer whatCopy(what.mData, what.mLength);
        GBuffer withCopy(with.mData, with.mLength);
        return ReplaceAll(start, whatCopy, withCopy);
    }
    int p = Find(what, start, false);
    bool found = p >= 0;
    while (p >= 0)
    {
        Replace(p, what.mLength, with);
        // The search resumes behind the inserted bytes, so these are not matched again: replacing
        // "a" by "aa" in "aba" gives "aabaa" and stops.
        p = Find(what, p + with.mLength, false);
    }
    return found;
}

bool GBuffer::ReplaceChar(int start, char from, char to)
{
    G_CHECK(start >= 0);
    bool found = false;
    for (int i = std::max(start, 0); i < mLength; ++i)
    {
        if (mData[i] != from)
            continue;
        found = true;
        // With equal characters there is nothing to write; the first hit settles the result and
        // outside storage stays uncopied.
        if (from == to)
            break;
        // Done at the first hit, so a buffer without a match is not copied. On later hits it has
        // no effect.
        MakeOwned();
        mData[i] = to;
    }
    return found;
}

GBuffer GBuffer::Mid(int start, int length) const
{
    GBuffer out;
    Mid(out, start, length);
    return out;
}

void GBuffer::Mid(GBuffer& out, int start, int length) const
{
    G_CHECK(start >= 0 && length >= -1);
    if (start < 0 || start >= mLength)
    {
        out.Empty();
        return;
    }
    int available = mLength - start;
    // A length of -1 means up to the end, and a longer one is cut: from 10 bytes, start 7 and
    // length 5 yield 3.
    int n = (length < 0 || length > available) ? available : length;
    out.Assign(mData + start, n);
}

// Start and result count bytes, or 16-bit units when wide is set. An empty pattern is found at 0
// whatever the start.
int GBuffer::Find(const GBuffer& what, int start, bool wide) const
{
    G_CHECK(start >= 0);
    if (what.mLength <= 0)
        return 0;
    if (mLength <= 0 || start < 0)
        return -1;
    if (!wide)
    {
        // If the pattern is longer than the content the difference is negative, so this also
        // rejects that case.
        if (start > mLength - what.mLength)
            return -1;
        const void* hit = memmem(mData + start, static_cast<std::size_t>(mLength - start), what.mData,
                                 static_cast<std::size_t>(what.mLength));
        return hit == nullptr ? -1 : static_cast<int>(static_cast<const char*>(hit) - mData);
    }
    if (mLength < what.mLength)
        return -1;
    // The last unit index at which the pattern still fits: 10 bytes of content and a 4-byte
    // pattern give 3.
    int last = (mLength - what.mLength) / 2;
    // A one-byte pattern has no second byte to read; it counts as zero.
    unsigned short first =
        what.mLength >= 2 ? ReadUnit(what.mData) : static_cast<unsigned char>(what.mData[0]);
    // An odd last byte of a longer pattern is ignored: 5 bytes are compared as 2 units.
    int units = what.mLength < 4 ? 1 : what.mLength / 2;
    for (int p = start; p <= last; ++p)
    {
        const char* at = mData + static_cast<std::size_t>(p) * 2;
        if (ReadUnit(at) != first)
            continue;
        if (units == 1 || std::memcmp(at + 2, what.mData + 2, static_cast<std::size_t>(units - 1) * 2) == 0)
            return p;
    }
    return -1;
}

int GBuffer::FindChar(char c, int start) const
{
    G_CHECK(start >= 0);
    if (start < 0 || start >= mLength)
        return -1;
    const void* hit =
        std::memchr(mData + start, static_cast<unsigned char>(c), static_cast<std::size_t>(mLength - start));
    return hit == nullptr ? -1 : static_cast<int>(static_cast<const char*>(hit) - mData);
}

int GBuffer::FindWideChar(unsigned short unit, int start) const
{
    G_CHECK(start >= 0);
    // A trailing odd byte forms no unit and is not searched.
    int units = mLength / 2;
    for (int i = std::max(start, 0); i < units; ++i)
    {
        if (ReadUnit(mData + static_cast<std::size_t>(i) * 2) == unit)
            return i;
    }
    return -1;
}

// The set is given by its length and not by a terminator, so a zero byte can be one of the
// characters looked for.
int GBuffer::FindFirstOf(const char* set, int setLength, int start) const
{
    G_CHECK(start >= 0);
    if (set == nullptr || setLength <= 0 || start < 0 || start >= mLength)
        return -1;
    for (int i = start; i < mLength; ++i)
    {
        if (std::memchr(set, static_cast<unsigned char>(mData[i]), static_cast<std::size_t>(setLength)) !=
            nullptr)
            return i;
    }
    return -1;
}

int GBuffer::FindFirstOfWide(const unsigned short* set, int count, int start) const
{
    G_CHECK(start >= 0);
    int units = mLength / 2;
    if (set == nullptr || count <= 0 || start < 0 || start >= units)
        return -1;
    for (int i = start; i < units; ++i)
    {
        unsigned short u = ReadUnit(mData + static_cast<std::size_t>(i) * 2);
        if (std::find(set, set + count, u) != set + count)
            return i;
    }
    return -1;
}

int GBuffer::FindFirstNotOf(const char* set, int setLength, int start) const
{
    G_CHECK(start >= 0);
    if (start < 0 || start >= mLength)
        return -1;
    // Nothing belongs to an empty set, so the byte at start already qualifies.
    if (set == nullptr || setLength <= 0)
        return start;
    for (int i = start; i < mLength; ++i)
    {
        if (std::memchr(set, static_cast<unsigned char>(mData[i]), static_cast<std::size_t>(setLength)) ==
            nullptr)
            return i;
    }
    return -1;
}

int GBuffer::FindFirstNotOfWide(const unsigned short* set, int count, int start) const
{
    G_CHECK(start >= 0);
    int units = mLength / 2;
    if (start < 0 || start >= units)
        return -1;
    if (set == nullptr || count <= 0)
        return start;
    for (int i = start; i < units; ++i)
    {
        unsigned short u = ReadUnit(mData + static_cast<std::size_t>(i) * 2);
        if (std::find(set, set + count, u) == set + count)
            return i;
    }
    return -1;
}

int GBuffer::FindLastChar(char c, int end) const
{
    // The search runs backwards from end, inclusive. An end past the content starts at the last
    // byte; a negative one finds nothing.
    for (int i = std::min(end, mLength - 1); i >= 0; --i)
    {
        if (mData[i] == c)
            return i;
    }
    return -1;
}

int GBuffer::FindLastWideChar(unsigned short unit, int end) const
{
    for (int i = std::min(end, mLength / 2 - 1); i >= 0; --i)
    {
        if (ReadUnit(mData + static_cast<std::size_t>(i) * 2) == unit)
            return i;
    }
    return -1;
}

bool GBuffer::StartsWith(const GBuffer& prefix) const
{
    if (prefix.mLength <= 0)
        return true;
    return mLength >= prefix.mLength &&
           std::memcmp(mData, prefix.mData, static_cast<std::size_t>(prefix.mLength)) == 0;
}

bool GBuffer::EndsWith(const GBuffer& suffix) const
{
    if (suffix.mLength <= 0)
        return true;
    return mLength >= suffix.mLength && std::memcmp(mData + mLength - suffix.mLength, suffix.mData,
                                                    static_cast<std::size_t>(suffix.mLength)) == 0;
}

bool GBuffer::operator==(const GBuffer& other) const
{
    if (mLength != other.mLength)
        return false;
    // Empty buffers may have a null mData, so memcmp is skipped for them. Whether the storage is
    // owned plays no part in equality.
    return mLength == 0 || std::memcmp(mData, other.mData, static_cast<std::size_t>(mLength)) == 0;
}

// Orders by unsigned byte values, and on a common beginning the shorter buffer comes first: "ab"
// before "abc". For 16-bit text this is the order of the bytes in memory, not necessarily that of
// the units.
int GBuffer::Compare(const GBuffer& other) const
{
    int common = std::min(mLength, other.mLength);
    int r = common > 0 ? std::memcmp(mData, other.mData, static_cast<std::size_t>(common)) : 0;
    if (r != 0)
        return r < 0 ? -1 : 1;
    if (mLength == other.mLength)
        return 0;
    return mLength < other.mLength ? -1 : 1;
}

// Depends on length and content alone, so buffers that compare equal hash alike whatever their
// storage. An empty buffer hashes to 0 without reading mData.
unsigned int GBuffer::Hash() const
{
    // MurmurHash2, seed 0.
    constexpr std::uint32_t m = 0x5BD1E995u;
    const auto* p = reinterpret_cast<const unsigned char*>(mData);
    std::int32_t n = mLength;
    std::uint32_t h = static_cast<std::uint32_t>(n);
    while (n >= 4)
    {
        // Assembling the word from bytes gives the same hash on any byte order and needs no
        // alignment.
        std::uint32_t k = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                          static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
        k *= m;
        k ^= k >> 24;
        k *= m;
        h *= m;
        h ^= k;
        p += 4;
        n -= 4;
    }
    // One to three bytes can remain: 7 bytes take one round above and leave 3, which fall through
    // all three cases and share the single multiplication in the last.
    switch (n)
    {
    case 3:
        h ^= static_cast<std::uint32_t>(p[2]) << 16;
        [[fallthrough]];
    case 2:
        h ^= static_cast<std::uint32_t>(p[1]) << 8;
        [[fallthrough]];
    case 1:
        h ^= p[0];
        h *= m;
        break;
    default:
        break;
    }
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}
