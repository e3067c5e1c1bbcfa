// Reads arbitrary bytes as a proxy's reply to CONNECT: the reader never
// looks past them, an established tunnel has a 2xx status and a header
// length inside the bytes, and a reply larger than the limit is never
// waited on.

#include "network/kit/ws/KitProxyReply.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    int status = 0;
    size_t headerBytes = 0;
    const gnkit::ProxyReplyState state = gnkit::ReadProxyReply(bytes, status, headerBytes);
    if (state == gnkit::ProxyReplyState::kEstablished && (status < 200 || status > 299 || headerBytes > size))
        std::abort();
    if (state == gnkit::ProxyReplyState::kIncomplete && size >= gnkit::kMaxProxyReplyBytes)
        std::abort();
    return 0;
}
