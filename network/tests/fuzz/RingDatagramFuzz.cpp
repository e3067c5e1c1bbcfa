// Reads arbitrary bytes as a received datagram, the way anyone on the
// network may send them. The parser must read only the given bytes (the
// input lies in a buffer of exactly that size), an accepted datagram's
// payload must lie inside it, and an envelope made from the parsed message
// must parse back to the same message.

#include "foundation/core/GBasicFramework.h"
#include "network/udp/GNRingDatagram.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
std::string Payload(const GNUDPMessage& message)
{
    int length = 0;
    const std::vector<char> bytes = message.GetPayload(length);
    if (length < 0 || static_cast<size_t>(length) + 1 != bytes.size() || bytes.back() != '\0')
        std::abort();
    return std::string(bytes.data(), static_cast<size_t>(length));
}

bool Same(const GNUDPMessage& a, const GNUDPMessage& b)
{
    return a.GetFirst() == b.GetFirst() && a.GetSecond() == b.GetSecond() && Payload(a) == Payload(b);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GBasicFramework::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 70000)
        return 0;
    const char* bytes = reinterpret_cast<const char*>(data);
    const int length = static_cast<int>(size);

    GNUDPMessage parsed(-1, 0);
    if (ParseRingDatagram(bytes, length, "127.0.0.1", parsed))
    {
        const std::string payload = Payload(parsed);
        // The payload is the datagram's tail.
        if (payload.size() > size ||
            std::memcmp(bytes + size - payload.size(), payload.data(), payload.size()) != 0)
            std::abort();
        const GBuffer again = MakeRingDatagram(parsed);
        GNUDPMessage reparsed(0, 0);
        if (!ParseRingDatagram(again.GetData(), again.GetLength(), nullptr, reparsed) ||
            !Same(parsed, reparsed))
            std::abort();
    }

    // The input as a payload with integers taken from its first bytes.
    int first = 0;
    int second = 0;
    if (size >= 8)
    {
        std::memcpy(&first, data, 4);
        std::memcpy(&second, data + 4, 4);
    }
    const GNUDPMessage message(bytes, length, first, second);
    const GBuffer envelope = MakeRingDatagram(message);
    GNUDPMessage back(0, 0);
    if (!ParseRingDatagram(envelope.GetData(), envelope.GetLength(), "10.0.0.1", back) ||
        !Same(message, back))
        std::abort();
    return 0;
}
