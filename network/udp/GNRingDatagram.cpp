#include "network/udp/GNRingDatagram.h"

#include <climits>
#include <cstring>
#include <string>

namespace
{
constexpr char kPrefix[] = "RRRRiiiiinnnggg";
constexpr int kPrefixLength = sizeof kPrefix - 1;
// The prefix and the byte after it, which is not examined.
constexpr int kFieldsStart = kPrefixLength + 1;
// Digits beyond this many cannot change a value that is clamped anyway.
constexpr long long kSaturated = 1LL << 40;

int FindComma(const char* data, int from, int length)
{
    const void* found = std::memchr(data + from, ',', static_cast<size_t>(length - from));
    return found != nullptr ? static_cast<int>(static_cast<const char*>(found) - data) : -1;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The decimal integer at the start of [begin, end), as the C conversion
// reads it, but bounded by the field and clamped instead of overflowing.
int ReadInteger(const char* begin, const char* end)
{
    while (begin < end && IsBlank(*begin))
        ++begin;
    bool negative = false;
    if (begin < end && (*begin == '-' || *begin == '+'))
        negative = *begin++ == '-';
    long long value = 0;
    for (; begin < end && *begin >= '0' && *begin <= '9'; ++begin)
    {
        if (value < kSaturated)
            value = value * 10 + (*begin - '0');
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}
} // namespace

GBuffer MakeRingDatagram(const GNUDPMessage& message)
{
    const std::string prefix = std::string(kPrefix) + "," + std::to_string(message.GetFirst()) + "," +
                               std::to_string(message.GetSecond()) + ",";
    GBuffer datagram(prefix.data(), static_cast<int>(prefix.size()));
    datagram.Append(message.GetPayloadData(), message.GetPayloadLength());
    return datagram;
}

bool ParseRingDatagram(const char* data, int length, const char* senderAddress, GNUDPMessage& out)
{
    if (data == nullptr || length < kFieldsStart || std::memcmp(data, kPrefix, kPrefixLength) != 0)
        return false;
    const int firstComma = FindComma(data, kFieldsStart, length);
    if (firstComma < 0)
        return false;
    const int secondComma = FindComma(data, firstComma + 1, length);
    if (secondComma < 0)
        return false;
    out.SetValues(ReadInteger(data + kFieldsStart, data + firstComma),
                  ReadInteger(data + firstComma + 1, data + secondComma));
    out.SetPayload(data + secondComma + 1, length - secondComma - 1);
    out.SetAddress(senderAddress);
    return true;
}
