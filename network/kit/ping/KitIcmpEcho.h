#pragma once

// ICMP echo requests and the test of a received packet against one. Replies
// come from the network: a packet counts only when it is an intact echo reply
// with our identifier, sequence and payload, from the host we pinged.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gnkit
{
struct EchoRequest
{
    uint16_t mIdentifier = 0;
    uint16_t mSequence = 0;
    std::string mPayload;
    uint32_t mTarget = 0; // IPv4 address in network order
};

uint16_t InternetChecksum(const unsigned char* data, size_t length);
std::vector<unsigned char> MakeEchoRequest(const EchoRequest& request);
// withIPHeader: raw sockets deliver the IPv4 header in front of the ICMP
// message; datagram ICMP sockets do not. source: the sender's address in
// network order.
bool IsEchoReply(const unsigned char* data, size_t length, bool withIPHeader, uint32_t source,
                 const EchoRequest& request);
} // namespace gnkit
