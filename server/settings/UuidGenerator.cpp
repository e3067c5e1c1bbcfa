/*
 * Builds identifiers from the system clock, a clock sequence and a node. A constructor settles the
 * node and a random starting sequence once; Generate then turns the current time into a timestamp,
 * and the overload that takes one lays out the bytes. GenerateText spells those bytes as text.
 * Each new identifier reads and moves mLastTime, so the calls on one generator depend on each
 * other.
 */
#include "server/settings/UuidGenerator.h"

#include "foundation/platform/linux/PLinuxPlatform.h"

#include <chrono>
#include <random>

namespace
{
constexpr int kNodeLength = 6;
constexpr int kIdentifierLength = 16;
} // namespace

UuidGenerator::UuidGenerator()
{
    GTable<GBuffer> addresses;
    PLinuxPlatform::GetPrimaryMACAddress(addresses);
    ChooseNode(addresses);
}

UuidGenerator::UuidGenerator(const GTable<GBuffer>& addresses)
{
    ChooseNode(addresses);
}

void UuidGenerator::ChooseNode(const GTable<GBuffer>& addresses)
{
    std::random_device random;
    if (addresses.GetCount() > 0 && addresses[0].GetLength() == kNodeLength)
    {
        mNode = addresses[0];
    }
    else
    {
        unsigned char node[kNodeLength];
        for (unsigned char& byte : node)
            byte = static_cast<unsigned char>(random() & 0xFF);
        // The multicast bit tells a random node from a hardware address.
        node[0] |= 0x01;
        mNode.Assign(node, kNodeLength);
    }
    // A random start makes it unlikely that two generators with the same node repeat each other.
    // Only the low 14 of these bits reach the identifier.
    mClockSequence = static_cast<uint16_t>(random() & 0xFFFF);
    mLastTime = 0;
}

void UuidGenerator::Generate(GBuffer& out)
{
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    // Microseconds times ten are 100-ns steps, so two calls within one microsecond get the same
    // timestamp and differ by clock sequence.
    Generate(static_cast<uint64_t>(sinceEpoch.count()) * 10 + kGregorianOffset, out);
}

void UuidGenerator::Generate(uint64_t timestamp, GBuffer& out)
{
    // A clock that stands still or went back (the system time was set) must
    // not repeat an identifier: a new clock sequence keeps it apart.
    if (timestamp <= mLastTime)
        mClockSequence = static_cast<uint16_t>(mClockSequence + 1);
    mLastTime = timestamp;

    unsigned char bytes[kIdentifierLength];
    // For the timestamp 0x01B21DD213814000 the first eight bytes are 13 81 40 00 1d d2 11 b2: the
    // low part comes first, and the 1 put into byte 6 marks the version.
    const uint32_t timeLow = static_cast<uint32_t>(timestamp);
    const uint16_t timeMid = static_cast<uint16_t>(timestamp >> 32);
    const uint16_t timeHigh = static_cast<uint16_t>(timestamp >> 48);
    bytes[0] = static_cast<unsigned char>(timeLow >> 24);
    bytes[1] = static_cast<unsigned char>(timeLow >> 16);
    bytes[2] = static_cast<unsigned char>(timeLow >> 8);
    bytes[3] = static_cast<unsigned char>(timeLow);
    bytes[4] = static_cast<unsigned char>(timeMid >> 8);
    bytes[5] = static_cast<unsigned char>(timeMid);
    bytes[6] = static_cast<unsigned char>(((timeHigh >> 8) & 0x0F) | 0x10);
    bytes[7] = static_cast<unsigned char>(timeHigh);
    bytes[8] = static_cast<unsigned char>(((mClockSequence >> 8) & 0x3F) | 0x80);
    bytes[9] = static_cast<unsigned char>(mClockSequence);
    for (int i = 0; i < kNodeLength; ++i)
        bytes[10 + i] = static_cast<unsigned char>(mNode.GetData()[i]);
    out.Assign(bytes, kIdentifierLength);
}

void UuidGenerator::GenerateText(GBuffer& out)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    GBuffer bytes;
    Generate(bytes);
    char text[2 * kIdentifierLength];
    for (int i = 0; i < kIdentifierLength; ++i)
    {
        // Without the cast, a byte above 0x7F could be negative as a char and index outside
        // kDigits.
        const unsigned char byte = static_cast<unsigned char>(bytes.GetData()[i]);
        text[2 * i] = kDigits[byte >> 4];
        text[2 * i + 1] = kDigits[byte & 0x0F];
    }
    out.Assign(text, 2 * kIdentifierLength);
}
