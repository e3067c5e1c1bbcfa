/*
 * Checks a pair of pull streams that compress and decompress: each wraps a source stream, and the
 * caller reads from it until a negative count reports the end. The helpers build repeatable sample
 * text, push it through one of the streams and collect the output as a string, which is then
 * compared with the original text or with what zlib makes of it. Later tests feed damaged, cut or
 * slowly delivered input, and check that rewinding and cloning keep the stream position right.
 */
#include "foundation/errors/GSimpleException.h"
#include "foundation/io/GFlateDecode.h"
#include "foundation/io/GFlateEncode.h"
#include "foundation/io/GMemoryInStream.h"
#include "support/BufferTestSupport.h"
#include "support/ShortReadInStream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

// Compressed bytes depend on the zlib build, so these tests compare round
// trips, headers and interoperation with zlib itself, never exact bytes.

namespace
{
using buffer_test::Bytes;
using buffer_test::Text;

// Text-like data that compresses, with some noise so it is not trivial.
std::string SampleData(size_t n)
{
    std::string s;
    s.reserve(n);
    // The fixed seed makes equal lengths give equal bytes on each call, so a failure can be
    // repeated.
    unsigned x = 12345;
    static const char* const words[] = {"alpha ",   "beta ",  "gamma ", "delta\n",
                                        "\"key\" ", "value ", "12.5 "};
    while (s.size() < n)
    {
        // Unsigned arithmetic wraps, so the sequence is well defined. One value in five adds a
        // single byte from the top bits, which may be zero or unprintable; the others pick a word.
        x = x * 1103515245u + 12345u;
        if ((x >> 16) % 5 == 0)
            s += static_cast<char>(x >> 24);
        else
            s += words[(x >> 16) % 7];
    }
    // The last word can run past the requested length, so the surplus is cut off.
    s.resize(n);
    return s;
}

// Only a negative count ends the loop; a count of zero would read again. The buffer length must
// equal the returned count, which means that a read replaces the buffer's content and does not
// append to it.
std::string ReadToEnd(GInStream& stream, int count)
{
    std::string all;
    GBuffer out;
    for (;;)
    {
        const int got = stream.Read(out, count);
        if (got < 0)
            break;
        EXPECT_LE(got, count);
        EXPECT_EQ(got, out.GetLength());
        all += Text(out);
    }
    return all;
}

// The buffer and the memory stream are declared before the encoder, so they are destroyed after
// it. The count sets how much output is asked for per read, not the size of the input.
std::string Compress(const std::string& raw, int level, int count = 4096)
{
    GBuffer data = Bytes(raw);
    GMemoryInStream memory(data);
    GFlateEncode encoder(memory, level);
    return ReadToEnd(encoder, count);
}

std::string Decompress(const std::string& compressed, int count = 4096)
{
    GBuffer data = Bytes(compressed);
    GMemoryInStream memory(data);
    GFlateDecode decoder(memory);
    return ReadToEnd(decoder, count);
}

// The size must be at least the decoded length, or zlib reports an error instead of Z_OK. The call
// replaces outLength with the real length, so a shorter result shows up in the comparison.
std::string ZlibUncompress(const std::string& compressed, size_t size)
{
    std::string out(size, '\0');
    uLongf outLength = static_cast<uLongf>(size);
    const int r =
        uncompress(reinterpret_cast<Bytef*>(out.data()), &outLength,
                   reinterpret_cast<const Bytef*>(compressed.data()), static_cast<uLong>(compressed.size()));
    EXPECT_EQ(r, Z_OK);
    out.resize(outLength);
    return out;
}

// Returns 0 when decoding ends without an exception, so 0 stands for success in the header test.
int ThrownID(const std::string& compressed)
{
    try
    {
        Decompress(compressed);
    }
    catch (const GException& e)
    {
        return e.GetMessageID();
    }
    return 0;
}
} // namespace

TEST(Flate, RoundTripWithEveryReadSize)
{
    const std::string raw = SampleData(300000);
    // Reading one byte at a time makes both streams keep unfinished output between calls; 102400
    // covers large reads.
    for (int count : {1, 4096, 102400})
    {
        const std::string compressed = Compress(raw, 9, count);
        ASSERT_LT(compressed.size(), raw.size());
        EXPECT_EQ(ZlibUncompress(compressed, raw.size()), raw) << "encoder count " << count;
        EXPECT_EQ(Decompress(compressed, count), raw) << "decoder count " << count;
    }
}

TEST(Flate, HeaderAndLevels)
{
    const std::string raw = SampleData(20000);
    struct Case
    {
        int level;
        // The level whose output must be identical byte for byte. It shows how levels outside the
        // range are treated: -1 acts as 0 and 12 acts as 9.
        int sameAs;
        unsigned char second; // FLEVEL bits of the zlib header
    };
    // The top two bits of the second byte hold the level class, and the low five make the 16-bit
    // header a multiple of 31: 0x789C is 30876, or 31 * 996.
    const Case cases[] = {{-1, 0, 0x01}, {0, 0, 0x01}, {1, 1, 0x01},
                          {6, 6, 0x9C},  {9, 9, 0xDA}, {12, 9, 0xDA}};
    for (const Case& c : cases)
    {
        const std::string compressed = Compress(raw, c.level);
        // Two header bytes and a four-byte checksum are the least a zlib stream carries; the check
        // also guards the two index reads below.
        ASSERT_GE(compressed.size(), 6u);
        EXPECT_EQ(static_cast<unsigned char>(compressed[0]), 0x78) << c.level;
        EXPECT_EQ(static_cast<unsigned char>(compressed[1]), c.second) << c.level;
        EXPECT_EQ(compressed, Compress(raw, c.sameAs)) << c.level;
        EXPECT_EQ(Decompress(compressed), raw) << c.level;
    }
    // Level 0 stores: the output is longer than the input.
    EXPECT_GT(Compress(raw, 0).size(), raw.size());
}

TEST(Flate, EmptyInBothDirections)
{
    // Empty input gives no output, not even a zlib header, and the decoder accepts that in return.
    EXPECT_EQ(Compress("", 6), "");
    EXPECT_EQ(Decompress(""), "");
    GBuffer empty;
    GMemoryInStream memory(empty);
    GFlateEncode encoder(memory, 6);
    GBuffer out;
    EXPECT_EQ(encoder.Read(out, 10), -1);
    // The end is lasting: another read reports it again.
    EXPECT_EQ(encoder.Read(out, 10), -1);
}

TEST(Flate, DecodesWhatZlibCompressed)
{
    const std::string raw = SampleData(150000);
    // compressBound gives room for the worst case; compress2 then stores the real length, and the
    // string is cut to it.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string compressed(size, '\0');
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(compressed.data()), &size,
                        reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 5),
              Z_OK);
    compressed.resize(size);
    EXPECT_EQ(Decompress(compressed, 1000), raw);
}

// The decoder has to find the end in the compressed data itself, not at the end of its source.
TEST(Flate, TrailingBytesAreIgnored)
{
    const std::string raw = SampleData(5000);
    const std::string compressed = Compress(raw, 6);
    EXPECT_EQ(Decompress(compressed + "\n"), raw);
    EXPECT_EQ(Decompress(compressed + "garbage after the end"), raw);
}

TEST(Flate, BadHeaderThrows2455)
{
    EXPECT_EQ(ThrownID("xx not compressed"), 2455);
    // 0x789D is 30877, which leaves 1 when divided by 31.
    EXPECT_EQ(ThrownID(std::string("\x78\x9d\x01\x02", 4)), 2455); // header check bits wrong
    EXPECT_EQ(ThrownID(std::string("\x79\x9c\x01\x02", 4)), 2455); // not the deflate method
    EXPECT_EQ(ThrownID(Compress("fine", 6)), 0);
}

TEST(Flate, CutShortEndsEarlyWithoutError)
{
    const std::string raw = SampleData(200000);
    const std::string compressed = Compress(raw, 6);
    // The last cut removes the four checksum bytes and one byte of the compressed data before
    // them.
    for (size_t cut : {compressed.size() / 3, compressed.size() / 2, compressed.size() - 5})
    {
        std::string decoded;
        ASSERT_NO_THROW(decoded = Decompress(compressed.substr(0, cut), 777));
        EXPECT_LE(decoded.size(), raw.size());
        EXPECT_GT(decoded.size(), 0u);
        // What was decoded before the cut must be an exact prefix of the original.
        EXPECT_EQ(decoded, raw.substr(0, decoded.size()));
    }
}

TEST(Flate, EncoderReadsShortReadSourceToItsEnd)
{
    // A pipe-like source delivers less than asked long before its end; the
    // encoder must keep reading until the source reports the end.
    const std::string raw = SampleData(250000);
    for (const std::vector<int>& sizes :
         {std::vector<int>{1000}, std::vector<int>{1, 102399, 7}, std::vector<int>{102400, 50}})
    {
        auto source = std::make_unique<ShortReadInStream>(raw, sizes);
        GFlateEncode encoder(std::move(source), 6);
        const std::string compressed = ReadToEnd(encoder, 4096);
        // zlib itself decodes the result, so input dropped after a short read shows as missing
        // text.
        EXPECT_EQ(ZlibUncompress(compressed, raw.size()), raw);
    }
}

TEST(Flate, DecoderReadsShortReadSource)
{
    const std::string raw = SampleData(100000);
    const std::string compressed = Compress(raw, 9);
    auto source = std::make_unique<ShortReadInStream>(compressed, std::vector<int>{1, 3, 500});
    GFlateDecode decoder(std::move(source));
    EXPECT_EQ(ReadToEnd(decoder, 4096), raw);
}

TEST(Flate, RewindStartsOver)
{
    const std::string raw = SampleData(120000);
    const std::string compressed = Compress(raw, 6);

    GBuffer rawData = Bytes(raw);
    GMemoryInStream rawMemory(rawData);
    GFlateEncode encoder(rawMemory, 6);
    GBuffer out;
    // Moves the encoder forward first, so the rewind has state to undo. The output afterwards must
    // match a fresh run, header included.
    ASSERT_GT(encoder.Read(out, 1000), 0);
    encoder.Rewind();
    EXPECT_EQ(ReadToEnd(encoder, 3000), compressed);

    GBuffer compressedData = Bytes(compressed);
    GMemoryInStream compressedMemory(compressedData);
    GFlateDecode decoder(compressedMemory);
    ASSERT_GT(decoder.Read(out, 5000), 0);
    decoder.Rewind();
    EXPECT_EQ(ReadToEnd(decoder, 3000), raw);
}

TEST(Flate, ClonesContinueFromTheSamePlace)
{
    const std::string raw = SampleData(300000);
    const std::string compressed = Compress(raw, 6);

    GBuffer compressedData = Bytes(compressed);
    GMemoryInStream compressedMemory(compressedData);
    GFlateDecode decoder(compressedMemory);
    GBuffer out;
    int read = 0;
    // A read may deliver less than asked, so the loop asks for the remainder and stops at exactly
    // 150000.
    while (read < 150000)
        read += decoder.Read(out, 150000 - read);
    std::unique_ptr<GInStream> clone(decoder.Clone());
    ASSERT_NE(clone, nullptr);
    // The clone is read to its end before the original goes on. If the two shared a source
    // position, the original would find nothing left.
    EXPECT_EQ(ReadToEnd(*clone, 10000), raw.substr(150000));
    EXPECT_EQ(ReadToEnd(decoder, 10000), raw.substr(150000));

    GBuffer rawData = Bytes(raw);
    GMemoryInStream rawMemory(rawData);
    GFlateEncode encoder(rawMemory, 6);
    ASSERT_EQ(encoder.Read(out, 5000), 5000);
    std::unique_ptr<GInStream> encoderClone(encoder.Clone());
    ASSERT_NE(encoderClone, nullptr);
    EXPECT_EQ(ReadToEnd(*encoderClone, 4096), compressed.substr(5000));
}
