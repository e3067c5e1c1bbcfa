/*
 * Builds ICMP echo requests as bytes and tests received packets against the request they should
 * answer. Both directions share InternetChecksum: MakeEchoRequest stores its result in the packet,
 * and IsEchoReply recomputes it over the received message. IsEchoReply reads a field only after
 * the length has been shown to cover it.
 */
#include "network/kit/ping/KitIcmpEcho.h"

#include <cstring>

namespace gnkit
{
namespace
{
constexpr size_t kICMPHeaderLength = 8;
constexpr size_t kMinIPHeaderLength = 20;
constexpr unsigned char kEchoReply = 0;
constexpr unsigned char kEchoRequest = 8;
constexpr unsigned char kProtocolICMP = 1;
constexpr unsigned char kIPVersion4 = 4;

uint16_t ReadShort(const unsigned char* data)
{
    return static_cast<uint16_t>((data[0] << 8) | data[1]);
}

void WriteShort(unsigned char* data, uint16_t value)
{
    data[0] = static_cast<unsigned char>(value >> 8);
    data[1] = static_cast<unsigned char>(value & 0xff);
}
} // namespace

// One's complement sum of big-endian 16-bit words, inverted. The bytes 08 00 00 00 12 34 00 01 sum
// to 0x1a35 and give 0xe5ca; with that value in the empty field the sum is 0xffff and the result
// 0.
uint16_t InternetChecksum(const unsigned char* data, size_t length)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < length; i += 2)
        sum += ReadShort(data + i);
    // An odd last byte counts as the high half of a word whose low half is zero.
    if (length % 2 != 0)
        sum += static_cast<uint32_t>(data[length - 1]) << 8;
    // Carries above 16 bits are added back in until none is left.
    while ((sum >> 16) != 0)
        sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

std::vector<unsigned char> MakeEchoRequest(const EchoRequest& request)
{
    std::vector<unsigned char> packet(kICMPHeaderLength + request.mPayload.size());
    packet[0] = kEchoRequest;
    WriteShort(&packet[4], request.mIdentifier);
    WriteShort(&packet[6], request.mSequence);
    if (!request.mPayload.empty())
        std::memcpy(&packet[kICMPHeaderLength], request.mPayload.data(), request.mPayload.size());
    // Must come last: the sum covers all other fields and needs its own field to be still zero, as
    // the vector's initialization left it.
    WriteShort(&packet[2], InternetChecksum(packet.data(), packet.size()));
    return packet;
}

bool IsEchoReply(const unsigned char* data, size_t length, bool withIPHeader, uint32_t source,
                 const EchoRequest& request)
{
    if (data == nullptr || source != request.mTarget)
        return false;
    if (withIPHeader)
    {
        if (length < kMinIPHeaderLength || (data[0] >> 4) != kIPVersion4 || data[9] != kProtocolICMP)
            return false;
        // The low four bits count 32-bit words: 0x45 means version 4 and 5 * 4 = 20 bytes, 0x46
        // means 24 with options.
        const size_t headerLength = static_cast<size_t>(data[0] & 0x0f) * 4;
        if (headerLength < kMinIPHeaderLength || headerLength > length)
            return false;
        data += headerLength;
        length -= headerLength;
    }
    // The exact length also covers the reads below and the comparison of the payload.
    if (length != kICMPHeaderLength + request.mPayload.size() || data[0] != kEchoReply || data[1] != 0)
        return false;
    if (ReadShort(data + 4) != request.mIdentifier || ReadShort(data + 6) != request.mSequence)
        return false;
    // A checksum over the whole message, its own field included, sums to 0.
    if (InternetChecksum(data, length) != 0)
        return false;
    return request.mPayload.empty() ||
           std::memcmp(data + kICMPHeaderLength, request.mPayload.data(), request.mPayload.size()) == 0;
}
} // namespace gnkit
