/*
 * Checks the MD5 functions against fixed hex values and against OpenSSL's digest of the same
 * bytes. Input goes in as a whole buffer, in pieces through a context, and from streams, and all
 * three ways must agree. Small helpers convert between std::string and GBuffer by length, so zero
 * bytes survive. Random input comes from fixed seeds, so a failing case can be repeated.
 */
#include "server/digest/MD5.h"

#include "foundation/io/GMemoryInStream.h"
#include "foundation/tests/support/ShortReadInStream.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>

namespace
{
// An empty buffer may have a null data pointer, which std::string must not be given, so "" takes
// its place.
std::string Text(const GBuffer& buffer)
{
    return std::string(buffer.GetData() == nullptr ? "" : buffer.GetData(), buffer.GetLength());
}

// The length is narrowed to int, so the text must stay below 2 GiB; the longest used here is 1
// MiB.
GBuffer Bytes(const std::string& text)
{
    return GBuffer(text.data(), static_cast<int>(text.size()));
}

std::string ReferenceDigest(const std::string& data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    // Stays 0 if OpenSSL fails before setting it, and the result is then an empty string that
    // matches no 16-byte digest.
    unsigned int length = 0;
    EXPECT_EQ(1, EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr));
    return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string RandomBytes(size_t length, unsigned seed)
{
    // The standard fixes the output of mt19937, so a seed gives the same bytes on every platform.
    std::mt19937 random(seed);
    std::string bytes(length, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xff);
    return bytes;
}

TEST(MD5Test, RfcTestSuite)
{
    const struct
    {
        std::string input;
        const char* hex;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {std::string(80, '\0'), "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (auto row : cases)
    {
        // Only the last row has 80 bytes. Its input becomes "1234567890" eight times, which is
        // what its hex value belongs to. The loop copies each row, so the table itself is not
        // changed.
        if (row.input.size() == 80)
        {
            row.input.clear();
            for (int i = 0; i < 8; ++i)
                row.input += "1234567890";
        }
        SCOPED_TRACE(row.input);
        EXPECT_EQ(row.hex, Text(MD5DigestHex(Bytes(row.input))));
        const GBuffer raw = MD5Digest(Bytes(row.input));
        EXPECT_EQ(16, raw.GetLength());
        EXPECT_EQ(ReferenceDigest(row.input), Text(raw));
    }
}

TEST(MD5Test, BlockBoundariesMatchReference)
{
    // Padding adds one byte and an 8-byte length. 55 bytes therefore fill one 64-byte block
    // exactly, while 56 need a second; 119 and 120 repeat this one block later.
    const size_t lengths[] = {55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 1023, 1024, 1025, 1024 * 1024};
    for (size_t length : lengths)
    {
        SCOPED_TRACE(length);
        const std::string data = RandomBytes(length, static_cast<unsigned>(length));
        EXPECT_EQ(ReferenceDigest(data), Text(MD5Digest(Bytes(data))));
    }
}

TEST(MD5Test, UpdateInPiecesEqualsOneCall)
{
    const std::string data = RandomBytes(5000, 7);
    // Sizes lie below, at and above the 64-byte block. Most leave a short last piece, which
    // std::min handles: with 64, 78 full pieces cover 4992 bytes and the last has 8.
    for (size_t piece : {1u, 3u, 63u, 64u, 65u, 1000u})
    {
        SCOPED_TRACE(piece);
        MD5Context context;
        MD5Init(context);
        for (size_t at = 0; at < data.size(); at += piece)
            MD5Update(context, data.data() + at, std::min(piece, data.size() - at));
        unsigned char digest[16];
        MD5Final(digest, context);
        EXPECT_EQ(ReferenceDigest(data), std::string(reinterpret_cast<char*>(digest), 16));
        // The final step leaves nothing of the input behind.
        const unsigned char* raw = reinterpret_cast<const unsigned char*>(&context);
        // Looks at the whole object, padding included, and stops at the first byte that is not
        // zero.
        for (size_t i = 0; i < sizeof(context); ++i)
            ASSERT_EQ(0, raw[i]);
    }
}

TEST(MD5Test, StreamDigestEqualsBufferDigest)
{
    const std::string data = RandomBytes(10000, 11);
    // None of these sizes is a multiple of 64, so they do not line up with MD5 blocks.
    ShortReadInStream shortReads(data, {1, 7, 300, 1023, 2});
    EXPECT_EQ(Text(MD5Digest(Bytes(data))), Text(MD5DigestOfStream(shortReads)));

    GBuffer bytes = Bytes(data);
    GMemoryInStream memory(bytes);
    EXPECT_EQ(Text(MD5DigestHex(bytes)), Text(MD5DigestOfStreamHex(memory)));

    // An input without bytes must give the same digest as the empty string in the first table.
    ShortReadInStream empty("", {5});
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", Text(MD5DigestOfStreamHex(empty)));
}
} // namespace
