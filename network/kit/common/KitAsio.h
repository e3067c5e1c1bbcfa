#pragma once

// Helpers of the kit's components that stand on Boost.Asio: integer results
// in the pointer slot, and a listening socket.

#include <boost/asio/ip/tcp.hpp>

#include <cstdint>

namespace gnkit
{
inline void* IntegerResult(long long value)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(value));
}

// Opens, binds and listens on the endpoint; a kit code.
int ListenOn(boost::asio::ip::tcp::acceptor& acceptor, const boost::asio::ip::tcp::endpoint& endpoint);
} // namespace gnkit
