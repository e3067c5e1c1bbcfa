/*
 * Pulls data through the hex encoder and decoder streams in chosen portion sizes and checks both
 * the count that Read returns and the text it leaves. ReadAll drives a stream to its end and
 * Joined glues the portions together, so one expected string serves for different ways of cutting
 * the reads. Failing input goes through ThrownID, which turns an exception into its number. The
 * whole-buffer functions are tested beside the streams and also supply the expected text for the
 * encoder's short-read test.
 */
#include "foundation/errors/GSimpleException.h"
#include "foundation/io/GHexDecode.h"
#include "foundation/io/GHexEncode.h"
#include "foundation/io/GMemoryInStream.h"
#include "foundation/io/HexBuffers.h"
#include "support/BufferTestSupport.h"
#include "support/ShortReadInStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using buffer_test::Bytes;
using buffer_test::Text;

// Reads with a repeating list of counts; records each result and text.
std::vector<std::pair<int, std::string>> ReadAll(GInStream& stream, std::vector<int> counts,
                                                 int maxReads = 100000)
{
    std::vector<std::pair<int, std::string>> reads;
    GBuffer out;
    // The counts are used in turn, so {3} means three at a time throughout. The list must not be
    // empty, since its size is the divisor. maxReads stops the loop if a stream never reports its
    // end.
    for (int i = 0; i < maxReads; ++i)
    {
        const int got = stream.Read(out, counts[static_cast<size_t>(i) % counts.size()]);
        // Stored before the end check, so the last pair holds the negative result and expected
        // lists close with {-1, ""}.
        reads.emplace_back(got, Text(out));
        if (got < 0)
            break;
    }
    return reads;
}

std::string Joined(const std::vector<std::pair<int, std::string>>& reads)
{
    std::string all;
    for (const auto& r : reads)
        all += r.second;
    return all;
}

// Returns 0 when the text decodes to its end without an exception.
int ThrownID(const std::string& hex)
{
    GBuffer data = Bytes(hex);
    GMemoryInStream memory(data);
    GHexDecode decoder(memory);
    GBuffer out;
    try
    {
        while (decoder.Read(out, 100) >= 0)
        {
        }
    }
    catch (const GException& e)
    {
        return e.GetMessageID();
    }
    return 0;
}
} // namespace

TEST(HexEncode, WholeReadWithMarker)
{
    // The explicit length is needed because the first byte is zero and would otherwise end the
    // string.
    GBuffer data = Bytes(std::string("\x00\xab\xff", 3));
    GMemoryInStream memory(data);
    GHexEncode encoder(memory, true);
    GBuffer out;
    // Three bytes give six digits, and the marker counts as the seventh character.
    EXPECT_EQ(encoder.Read(out, 100), 7);
    EXPECT_EQ(Text(out), "00abff>");
    EXPECT_EQ(encoder.Read(out, 100), -1);
    // The read at the end empties the buffer, so text from the read before cannot pass for new
    // data.
    EXPECT_EQ(out.GetLength(), 0);
}

TEST(HexEncode, OddCountsCarryTheLowDigit)
{
    GBuffer data = Bytes(std::string("\x00\xab\xff", 3));
    GMemoryInStream memory(data);
    GHexEncode encoder(memory, true);
    const auto reads = ReadAll(encoder, {3});
    // The first read ends between the two digits of 0xab. The encoder keeps the "b" and puts it in
    // front of "ff", which leaves the marker for a read of its own.
    const std::vector<std::pair<int, std::string>> expected = {{3, "00a"}, {3, "bff"}, {1, ">"}, {-1, ""}};
    EXPECT_EQ(reads, expected);
}

TEST(HexEncode, EmptySource)
{
    GBuffer empty;
    GMemoryInStream a(empty), b(empty);
    GHexEncode withMarker(a, true), withoutMarker(b, false);
    GBuffer out;
    EXPECT_EQ(withMarker.Read(out, 10), 1);
    EXPECT_EQ(Text(out), ">");
    EXPECT_EQ(withMarker.Read(out, 10), -1);
    EXPECT_EQ(withoutMarker.Read(out, 10), -1);
}

TEST(HexEncode, ShortReadsFromTheSourceDoNotEndTheText)
{
    std::string raw;
    // 37 is odd, so the low byte of i * 37 takes all 256 values before it repeats.
    for (int i = 0; i < 1000; ++i)
        raw += static_cast<char>(i * 37);
    GBuffer expected;
    HexEncodeBuffer(Bytes(raw), expected);
    for (int count : {1, 2, 3, 7, 64, 4096})
    {
        // Source portions of 3, 1 and 50 bytes rarely match the requested count, so a short
        // portion must not be taken for the end.
        auto source = std::make_unique<ShortReadInStream>(raw, std::vector<int>{3, 1, 50});
        GHexEncode encoder(std::move(source), false);
        EXPECT_EQ(Joined(ReadAll(encoder, {count})), Text(expected)) << "count " << count;
    }
}

TEST(HexEncode, RewindAndClone)
{
    GBuffer data = Bytes("hello");
    GMemoryInStream memory(data);
    GHexEncode encoder(memory, true);
    GBuffer out;
    // Five of the ten digits stop inside the third byte, 0x6c, with its low digit still pending.
    ASSERT_EQ(encoder.Read(out, 5), 5);
    EXPECT_EQ(Text(out), "68656");
    std::unique_ptr<GInStream> clone(encoder.Clone());
    ASSERT_NE(clone, nullptr);
    // The clone must copy the pending "c" as well as the position. It is drained first, so the
    // original only passes if its own position did not move.
    EXPECT_EQ(Joined(ReadAll(*clone, {100})), "c6c6f>");
    EXPECT_EQ(Joined(ReadAll(encoder, {2})), "c6c6f>");
    // Rewinding must also drop any pending digit, or the text would not start with "68".
    encoder.Rewind();
    EXPECT_EQ(Joined(ReadAll(encoder, {100})), "68656c6c6f>");
}

TEST(HexDecode, Cases)
{
    struct Case
    {
        std::string hex;
        std::string bytes;
    };
    // With the marker, a single last digit counts as the high half of a byte: "414>" gives 0x41
    // 0x40 and "7>" gives 0x70, which is "p".
    const Case cases[] = {
        {"4 1 42>", "AB"},
        {"414>", std::string("\x41\x40", 2)},
        {"414", "A"},     // an odd digit without the marker is dropped
        {"41>4243", "A"}, // everything after the marker is ignored
        {"6a6B\t\r\n\x08\x0b 6C", "jkl"},
        {"", ""},
        {">", ""},
        {"7>", "p"},
    };
    for (const Case& c : cases)
    {
        for (int count : {1, 2, 100})
        {
            GBuffer data = Bytes(c.hex);
            GMemoryInStream memory(data);
            GHexDecode decoder(memory);
            EXPECT_EQ(Joined(ReadAll(decoder, {count})), c.bytes) << c.hex << " count " << count;
        }
        GBuffer out = Bytes("pre");
        HexDecodeBuffer(Bytes(c.hex), out);
        // The buffer function appends to what is there, while a stream's Read replaces it.
        EXPECT_EQ(Text(out), "pre" + c.bytes) << c.hex;
    }
}

TEST(HexDecode, ReportsEndOnlyAfterTheData)
{
    GBuffer data = Bytes("4142>");
    GMemoryInStream memory(data);
    GHexDecode decoder(memory);
    const auto reads = ReadAll(decoder, {1});
    const std::vector<std::pair<int, std::string>> expected = {{1, "A"}, {1, "B"}, {-1, ""}};
    EXPECT_EQ(reads, expected);
}

TEST(HexDecode, BadDigitThrows2452)
{
    EXPECT_EQ(ThrownID("41G2"), 2452);
    // The literal is split because a hex escape takes in all hex digits that follow it.
    EXPECT_EQ(ThrownID("41\x0c"
                       "42"),
              2452); // form feed is not white space here
    EXPECT_EQ(ThrownID("0x41"), 2452);
    EXPECT_EQ(ThrownID("4142"), 0);

    GBuffer out = Bytes("keep");
    try
    {
        HexDecodeBuffer(Bytes("41G2"), out);
        ADD_FAILURE() << "no exception";
    }
    catch (const GSimpleException& e)
    {
        EXPECT_EQ(e.GetMessageID(), 2452);
    }
    // The valid pair "41" comes before the bad digit, yet nothing of it reaches the caller's
    // buffer.
    EXPECT_EQ(Text(out), "keep");
}

TEST(HexDecode, ShortReadsAndClone)
{
    const std::string hex = "00 01 02 0a 0B fe ff 7f 80 >";
    // Portions of 1, 2 and 5 characters cut digit pairs apart, so a half-read byte has to last
    // across source reads.
    auto source = std::make_unique<ShortReadInStream>(hex, std::vector<int>{1, 2, 5});
    GHexDecode decoder(std::move(source));
    GBuffer out;
    ASSERT_EQ(decoder.Read(out, 3), 3);
    std::unique_ptr<GInStream> clone(decoder.Clone());
    ASSERT_NE(clone, nullptr);
    const std::string rest("\x0a\x0b\xfe\xff\x7f\x80", 6);
    EXPECT_EQ(Joined(ReadAll(*clone, {4})), rest);
    EXPECT_EQ(Joined(ReadAll(decoder, {100})), rest);
    decoder.Rewind();
    EXPECT_EQ(Joined(ReadAll(decoder, {100})), std::string("\x00\x01\x02", 3) + rest);
}

TEST(HexBuffers, EncodeAppends)
{
    GBuffer out = Bytes("x");
    HexEncodeBuffer(Bytes(std::string("\x00\x10\xab\xff", 4)), out);
    EXPECT_EQ(Text(out), "x0010abff");
    HexEncodeBuffer(GBuffer(), out);
    EXPECT_EQ(Text(out), "x0010abff");
}

TEST(HexBuffers, RoundTripOfAllBytes)
{
    std::string raw;
    for (int i = 0; i < 256; ++i)
        raw += static_cast<char>(i);
    GBuffer hex;
    HexEncodeBuffer(Bytes(raw), hex);
    EXPECT_EQ(hex.GetLength(), 512);
    GBuffer back;
    HexDecodeBuffer(hex, back);
    EXPECT_EQ(Text(back), raw);
}
