#pragma once

#include <cstdint>

class GBuffer;

// One character code of an encoding: 1 to 255 bytes, most significant first.
// Codes of up to 15 bytes (every code the encodings make) live inside the
// value; longer ones keep their bytes in a block from GAllocator.
class GCharCode
{
public:
    GCharCode() noexcept : mStorage{}, mLength(0) {}
    explicit GCharCode(unsigned char code);
    explicit GCharCode(unsigned short code);
    GCharCode(unsigned int code, int byteCount);
    GCharCode(const void* data, int length);
    explicit GCharCode(const GBuffer& bytes);
    GCharCode(const GCharCode& other);
    GCharCode(GCharCode&& other) noexcept;
    GCharCode& operator=(const GCharCode& other);
    GCharCode& operator=(GCharCode&& other) noexcept;
    ~GCharCode();

    void Set(unsigned char code);
    void Set(unsigned short code);
    void Set(unsigned int code, int byteCount);
    void Set(unsigned int value);
    void Assign(const void* data, int length);
    void Assign(const GBuffer& bytes);
    void Clear();

    int GetLength() const { return mLength; }
    const unsigned char* GetData() const;
    unsigned char* Resize(int length);
    void GetBytes(GBuffer& out) const;

    unsigned int GetValue() const;
    unsigned int GetByte() const;
    unsigned int GetValue16() const;
    int Difference(const GCharCode& other) const;
    void Advance(int n);

    bool SetUnicode(unsigned int codePoint);
    unsigned int GetUnicode() const;
    bool IsValidUTF16() const;
    void SetUTF16(const GBuffer& units);
    void GetUTF16(GBuffer& out) const;

    bool operator==(const GCharCode& other) const;
    bool operator<(const GCharCode& other) const { return Order(other) < 0; }
    bool operator<=(const GCharCode& other) const { return Order(other) <= 0; }
    bool operator>(const GCharCode& other) const { return Order(other) > 0; }
    bool operator>=(const GCharCode& other) const { return Order(other) >= 0; }
    unsigned int Hash() const;

private:
    static constexpr int kInline = 15;

    bool IsLong() const { return mLength > kInline; }
    unsigned char* Block() const;
    void SetBlock(unsigned char* block);
    unsigned char* Bytes() { return IsLong() ? Block() : mStorage; }
    int Order(const GCharCode& other) const;

    // The bytes themselves, or (above 15 bytes) the pointer to their block.
    alignas(8) unsigned char mStorage[kInline];
    std::uint8_t mLength;
};
