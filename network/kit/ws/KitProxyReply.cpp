/*
 * Judges a proxy's answer to CONNECT from the bytes gathered so far, keeping no state between
 * calls, so the caller passes the whole buffer again each time it has grown.
 */
#include "network/kit/ws/KitProxyReply.h"

namespace gnkit
{
ProxyReplyState ReadProxyReply(std::string_view bytes, int& outStatus, size_t& outHeaderBytes)
{
    outStatus = 0;
    outHeaderBytes = 0;
    const size_t end = bytes.find("\r\n\r\n");
    // The size limit ends the exchange with a proxy that never sends the empty line.
    if (end == std::string_view::npos)
        return bytes.size() >= kMaxProxyReplyBytes ? ProxyReplyState::kRefused : ProxyReplyState::kIncomplete;
    if (end + 4 > kMaxProxyReplyBytes)
        return ProxyReplyState::kRefused;
    outHeaderBytes = end + 4;
    // "HTTP/1.x NNN reason"
    constexpr std::string_view kPrefix = "HTTP/1.";
    // The shortest line that passes reaches the character after the status code: 7 bytes of
    // prefix, then a minor version, a space, three digits and that character.
    if (bytes.substr(0, kPrefix.size()) != kPrefix || bytes.size() < kPrefix.size() + 6 ||
        bytes[kPrefix.size() + 1] != ' ')
        return ProxyReplyState::kRefused;
    // For "HTTP/1.1 200 OK" the digits sit at offsets 9 to 11, and status grows from 2 to 20 to
    // 200.
    int status = 0;
    for (size_t i = kPrefix.size() + 2; i < kPrefix.size() + 5; ++i)
    {
        const char c = bytes[i];
        if (c < '0' || c > '9')
            return ProxyReplyState::kRefused;
        status = status * 10 + (c - '0');
    }
    // The reason may be absent, so the line may end right after the code. A fourth digit, as in
    // "2000", is refused.
    const char after = bytes[kPrefix.size() + 5];
    if (after != ' ' && after != '\r')
        return ProxyReplyState::kRefused;
    outStatus = status;
    return status >= 200 && status < 300 ? ProxyReplyState::kEstablished : ProxyReplyState::kRefused;
}
} // namespace gnkit
