#pragma once

// The reply of an HTTP proxy to CONNECT: a status line and header lines up
// to an empty line, at most kMaxProxyReplyBytes.

#include <string_view>

namespace gnkit
{
constexpr size_t kMaxProxyReplyBytes = 16 * 1024;

enum class ProxyReplyState
{
    kIncomplete,  // more bytes needed
    kEstablished, // a 2xx status: the tunnel is open
    kRefused,     // another status, or a malformed or oversized reply
};

// Reads the bytes received so far; outStatus gets the status when known
// and outHeaderBytes the length of the reply up to its empty line.
ProxyReplyState ReadProxyReply(std::string_view bytes, int& outStatus, size_t& outHeaderBytes);
} // namespace gnkit
