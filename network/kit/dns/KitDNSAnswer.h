#pragma once

// Reading a DNS server's answer to one A query. Answers come from the
// network, so anything that is not the answer to our query (another id, a
// query instead of a response, another question, malformed bytes) is
// rejected and the caller keeps waiting for the real one.

#include <string>
#include <vector>

namespace gnkit
{
struct DNSAnswer
{
    int mResponseCode = 0;
    // The A records of the answer section, as dotted text, in their order.
    std::vector<std::string> mAddresses;
};

bool ReadDNSAnswer(const unsigned char* data, int length, int queryID, const std::string& name,
                   DNSAnswer& out);
// The kit's result code for a response code: 0 for success, else the
// socket-numbered name-resolution failure.
int DNSResponseCodeToResult(int responseCode);
} // namespace gnkit
