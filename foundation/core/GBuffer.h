#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class GCharCode;

// The foundation's byte string: raw data, 8-bit text or 16-bit text (machine
// byte order). A buffer either owns a block from GAllocator, borrows bytes it
// must never write or free (literals, callers' blocks), or has no storage.
// Owned blocks always keep two spare bytes after the content so that 8-bit and
// 16-bit text can be terminated in place.
class GBuffer
{
public:
    GBuffer() noexcept : mData(nullptr), mLength(0), mCapacity(0) {}
    GBuffer(const char* text);
    GBuffer(const void* data, int length);
    GBuffer(const GBuffer& other);
    GBuffer(GBuffer&& other) noexcept;
    ~GBuffer();

    // Number text (decimal; doubles as fixed or scientific text).
    explicit GBuffer(int value);
    explicit GBuffer(unsigned int value);
    explicit GBuffer(long value) : GBuffer(static_cast<long long>(value)) {}
    explicit GBuffer(unsigned long value) : GBuffer(static_cast<unsigned long long>(value)) {}
    explicit GBuffer(long long value);
    explicit GBuffer(unsigned long long value);
    explicit GBuffer(double value);
    GBuffer(const GBuffer& format, double value);

    // A shared empty buffer, the default of optional buffer arguments.
    static const GBuffer& GetEmpty();

    GBuffer& operator=(const GBuffer& other);
    GBuffer& operator=(GBuffer&& other) noexcept;
    GBuffer& operator=(const char* text);
    void Swap(GBuffer& other) noexcept;

    void Assign(const void* data, int length);
    void CopyFrom(const void* data, int length, int copyLength);
    void AssignStatic(const char* text);
    void Borrow(const char* data, int length, int capacity = -1);

    void Assign(int value);
    void Assign(unsigned int value);
    void Assign(long value) { Assign(static_cast<long long>(value)); }
    void Assign(long long value);
    void Assign(int value, int minDigits);
    void Assign(double value);
    void Assign(double value, int precision);
    void Assign(const GBuffer& format, double value);

    void Reserve(int size);
    void SetLength(int length);

    const char* GetData() const { return mData; }
    int GetLength() const { return mLength; }
    int GetCapacity() const;
    bool IsOwned() const { return (mCapacity & kOwnedBit) != 0; }

    const char* GetCString() const;
    char* GetWritableCString();
    void SetWideCharAt(int index, unsigned short unit);

    // Editing. Positions and counts are bytes unless the name says Wide.
    void Append(const void* data, int length)
    {
        // Fast path: room in an owned block.
        if (data != nullptr && length > 0 && IsOwned() &&
            static_cast<std::int64_t>(BlockSize()) - mLength - 2 >= length)
        {
            CopyBytes(mData + mLength, data, length);
            mLength += length;
            return;
        }
        AppendSlow(data, length);
    }
    GBuffer& operator+=(const GBuffer& other);
    GBuffer& operator+=(const char* text);
    GBuffer& operator+=(char c)
    {
        if (IsOwned() && static_cast<std::int64_t>(BlockSize()) >= static_cast<std::int64_t>(mLength) + 3)
        {
            mData[mLength++] = c;
            return *this;
        }
        return AppendCharSlow(c);
    }
    GBuffer& operator+=(const GCharCode& code);
    void AppendWideChar(unsigned short unit);

    void Replace(int position, int count, const void* data, int length);
    void Replace(int position, int count, const GBuffer& with);
    void Erase(int position, int count);
    bool ReplaceAll(int start, const GBuffer& what, const GBuffer& with);
    bool ReplaceChar(int start, char from, char to);

    GBuffer Mid(int start, int length = -1) const;
    void Mid(GBuffer& out, int start, int length = -1) const;

    // Searching; every search gives -1 when nothing is found.
    int Find(const GBuffer& what, int start = 0, bool wide = false) const;
    int FindChar(char c, int start = 0) const;
    int FindWideChar(unsigned short unit, int start = 0) const;
    int FindFirstOf(const char* set, int setLength, int start = 0) const;
    int FindFirstOfWide(const unsigned short* set, int count, int start = 0) const;
    int FindFirstNotOf(const char* set, int setLength, int start = 0) const;
    int FindFirstNotOfWide(const unsigned short* set, int count, int start = 0) const;
    int FindLastChar(char c, int end) const;
    int FindLastWideChar(unsigned short unit, int end) const;
    bool StartsWith(const GBuffer& prefix) const;
    bool EndsWith(const GBuffer& suffix) const;

    bool operator==(const GBuffer& other) const;
    int Compare(const GBuffer& other) const;
    unsigned int Hash() const;

    // Text to numbers.
    long ToLong() const;
    int ToInt() const;
    long long ToInt64() const;
    double ToDouble() const;

private:
    static constexpr std::uint32_t kOwnedBit = 0x80000000u;
    static constexpr std::uint32_t kSizeMask = 0x7FFFFFFFu;

    std::uint32_t BlockSize() const { return mCapacity & kSizeMask; }
    // memmove, with the short copies of text pieces done inline: every byte
    // is loaded before any is stored, so overlapping ranges stay correct.
    static void CopyBytes(char* to, const void* from, int length)
    {
        const auto* source = static_cast<const char*>(from);
        if (length >= 8 && length <= 16)
        {
            CopyEnds<std::uint64_t>(to, source, length);
        }
        else if (length >= 4 && length < 8)
        {
            CopyEnds<std::uint32_t>(to, source, length);
        }
        else if (length > 0 && length < 4)
        {
            const char first = source[0];
            const char middle = source[length / 2];
            const char last = source[length - 1];
            to[0] = first;
            to[length / 2] = middle;
            to[length - 1] = last;
        }
        else
        {
            std::memmove(to, from, static_cast<std::size_t>(length));
        }
    }
    // length bytes (one to two words) as the first and the last word, which
    // overlap when length is not twice the word.
    template <typename Word> static void CopyEnds(char* to, const char* source, int length)
    {
        Word head;
        Word tail;
        std::memcpy(&head, source, sizeof(Word));
        std::memcpy(&tail, source + length - sizeof(Word), sizeof(Word));
        std::memcpy(to, &head, sizeof(Word));
        std::memcpy(to + length - sizeof(Word), &tail, sizeof(Word));
    }
    void SetOwnedBlock(char* block, std::uint32_t size)
    {
        mData = block;
        mCapacity = size | kOwnedBit;
    }
    void FreeOwned();
    void MakeOwned();
    void Empty();
    void AppendSlow(const void* data, int length);
    GBuffer& AppendCharSlow(char c);
    // Moves the owned bytes into a block with room for `count` more, the
    // terminator and a third of the new length for growth.
    void GrowOwnedBlock(int count);

    // Declared const operations may still terminate the text (write the spare
    // bytes) or replace borrowed storage by an owned copy.
    mutable char* mData;
    mutable std::int32_t mLength;
    mutable std::uint32_t mCapacity; // low 31 bits: size; top bit: owned
};

GBuffer operator+(const GBuffer& left, const GBuffer& right);
