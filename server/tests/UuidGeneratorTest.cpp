/*
 * Checks the identifiers that UuidGenerator produces, both as 32 hex digits and as 16 raw bytes.
 * The tests control the node through the address table and, in the last one, the clock through an
 * explicit timestamp, then read single fields back at their fixed offsets. Uniqueness is checked
 * by collecting the identifiers in a set.
 */
#include "server/settings/UuidGenerator.h"

#include "foundation/tests/support/FoundationTest.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <sys/time.h>

namespace
{
constexpr int kIdentifiers = 100000;

std::string Text(const GBuffer& buffer)
{
    // The explicit length matters for raw identifiers, where a zero byte would otherwise cut the
    // string short.
    return std::string(buffer.GetData(), static_cast<size_t>(buffer.GetLength()));
}

uint64_t TimeOfDayStamp()
{
    timeval now = {};
    ::gettimeofday(&now, nullptr);
    // Counts in units of 100 ns: a second is 10,000,000 of them and a microsecond 10. The offset
    // moves the start from 1970 to the epoch of version 1 timestamps.
    return static_cast<uint64_t>(now.tv_sec) * 10000000ULL + static_cast<uint64_t>(now.tv_usec) * 10ULL +
           UuidGenerator::kGregorianOffset;
}

// The timestamp laid out in the first eight bytes.
uint64_t Timestamp(const GBuffer& identifier)
{
    const auto* b = reinterpret_cast<const unsigned char*>(identifier.GetData());
    const uint64_t low = (uint64_t(b[0]) << 24) | (uint64_t(b[1]) << 16) | (uint64_t(b[2]) << 8) | b[3];
    const uint64_t mid = (uint64_t(b[4]) << 8) | b[5];
    // The mask drops the version digit: bytes 11 E0 give 0x1E0, the top 12 bits of the 60-bit
    // timestamp.
    const uint64_t high = (uint64_t(b[6] & 0x0F) << 8) | b[7];
    return (high << 48) | (mid << 32) | low;
}

class UuidGeneratorTest : public FoundationTest
{
};

TEST_F(UuidGeneratorTest, IdentifiersAreDistinctVersionOneTexts)
{
    GTable<GBuffer> addresses;
    addresses.Append(GBuffer());
    // The length is passed because the address starts with a zero byte.
    addresses[0].Assign("\x00\x1b\x63\x84\x45\xe6", 6);
    UuidGenerator generator(addresses);
    std::set<std::string> seen;
    for (int i = 0; i < kIdentifiers; ++i)
    {
        GBuffer out;
        generator.GenerateText(out);
        const std::string text = Text(out);
        ASSERT_EQ(text.size(), 32u);
        ASSERT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos) << text;
        // Digit 12 opens byte 6, the version. Digit 16 opens byte 8, whose top bits 10 leave only
        // 8, 9, a or b.
        ASSERT_EQ(text[12], '1') << text;
        ASSERT_NE(std::string("89ab").find(text[16]), std::string::npos) << text;
        ASSERT_EQ(text.substr(20), "001b638445e6") << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(kIdentifiers));
}

TEST_F(UuidGeneratorTest, WithoutAUsableAddressTheNodeIsRandomWithTheMulticastBit)
{
    GTable<GBuffer> none;
    GTable<GBuffer> tooShort;
    tooShort.Append(GBuffer("\x01\x02\x03"));
    for (const GTable<GBuffer>* addresses : {&none, &tooShort})
    {
        for (int round = 0; round < 20; ++round)
        {
            UuidGenerator generator(*addresses);
            GBuffer identifier;
            generator.Generate(identifier);
            ASSERT_EQ(identifier.GetLength(), 16);
            // The lowest bit of the first node byte marks multicast, which no network card's own
            // address has set. Left to chance, it would pass 20 rounds about once in a million.
            EXPECT_EQ(identifier.GetData()[10] & 0x01, 0x01);
        }
    }
}

TEST_F(UuidGeneratorTest, TheTimestampIsTheTimeOfDay)
{
    UuidGenerator generator;
    for (int round = 0; round < 100; ++round)
    {
        const uint64_t before = TimeOfDayStamp();
        GBuffer identifier;
        generator.Generate(identifier);
        const uint64_t after = TimeOfDayStamp();
        const uint64_t stamp = Timestamp(identifier);
        // Both bounds are inclusive, since all three readings can fall within one microsecond.
        EXPECT_LE(before, stamp);
        EXPECT_LE(stamp, after);
    }
}

TEST_F(UuidGeneratorTest, AClockThatGoesBackDoesNotRepeatAnIdentifier)
{
    GTable<GBuffer> none;
    UuidGenerator generator(none);
    constexpr uint64_t kStart = 0x01E0000000000000ULL;
    std::set<std::string> seen;
    // The clock stands still, goes forward, is set back, goes forward again.
    for (const uint64_t stamp :
         {kStart, kStart, kStart + 1, kStart + 2, kStart, kStart + 1, kStart + 2, kStart})
    {
        GBuffer identifier;
        generator.Generate(stamp, identifier);
        // kStart comes up four times and must give four different identifiers, so the timestamp
        // alone cannot tell them apart.
        EXPECT_TRUE(seen.insert(Text(identifier)).second) << "repeated at " << stamp - kStart;
    }
}
} // namespace
