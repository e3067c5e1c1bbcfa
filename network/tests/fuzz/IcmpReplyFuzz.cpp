// Any bytes as a packet on an ICMP socket: the reply test must stay inside
// the bytes, with and without an IPv4 header in front, and must accept only
// the exact echo reply to our request.

#include "network/kit/ping/KitIcmpEcho.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 70000)
        return 0;
    std::vector<unsigned char> bytes(data, data + size);
    gnkit::EchoRequest request;
    request.mIdentifier = 0x1234;
    request.mSequence = 7;
    request.mPayload = "abcdefgh";
    request.mTarget = 0x0100007f;
    for (bool withIPHeader : {false, true})
    {
        if (!gnkit::IsEchoReply(bytes.data(), bytes.size(), withIPHeader, request.mTarget, request))
            continue;
        // Accepted: the message's tail is our request turned into a reply.
        std::vector<unsigned char> expected = gnkit::MakeEchoRequest(request);
        if (bytes.size() < expected.size() || std::memcmp(bytes.data() + bytes.size() - expected.size() + 4,
                                                          expected.data() + 4, expected.size() - 4) != 0)
            std::abort();
        // From any other source it is refused.
        if (gnkit::IsEchoReply(bytes.data(), bytes.size(), withIPHeader, request.mTarget + 1, request))
            std::abort();
    }
    return 0;
}
