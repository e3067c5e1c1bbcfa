// Any bytes as a DNS server's answer, the way anyone on the path may send
// them: the reader must stay inside the bytes, and what it accepts must be
// the answer to our query (its id) holding only well-formed dotted addresses.

#include "network/kit/dns/KitDNSAnswer.h"

#include <arpa/inet.h>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 70000)
        return 0;
    // An exact-size copy, so reads past the end are caught.
    std::vector<unsigned char> bytes(data, data + size);
    const int queryID = size >= 2 ? (data[0] << 8) | data[1] : 0;
    for (const char* name : {"two.test", "two.test.", ""})
    {
        gnkit::DNSAnswer answer;
        if (!gnkit::ReadDNSAnswer(bytes.data(), static_cast<int>(bytes.size()), queryID, name, answer))
            continue;
        for (const std::string& address : answer.mAddresses)
        {
            in_addr parsed;
            if (inet_pton(AF_INET, address.c_str(), &parsed) != 1)
                std::abort();
        }
        gnkit::DNSResponseCodeToResult(answer.mResponseCode);
    }
    return 0;
}
