/*
 * Brings a listening socket up step by step, each step running only while the shared error code is
 * clear, so the first failure is the one translated and returned.
 */
#include "network/kit/common/KitAsio.h"

#include "network/kit/GNKit.h"
#include "network/kit/common/KitErrors.h"

namespace gnkit
{
int ListenOn(boost::asio::ip::tcp::acceptor& acceptor, const boost::asio::ip::tcp::endpoint& endpoint)
{
    boost::system::error_code error;
    acceptor.open(endpoint.protocol(), error);
    if (!error)
        acceptor.set_option(boost::asio::socket_base::reuse_address(true), error);
    // Address reuse has to be set before this bind to affect it.
    if (!error)
        acceptor.bind(endpoint, error);
    if (!error)
        acceptor.listen(boost::asio::socket_base::max_listen_connections, error);
    return error ? ErrnoToCode(error.value()) : kGNKitOK;
}
} // namespace gnkit
