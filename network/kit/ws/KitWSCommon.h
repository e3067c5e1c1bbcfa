#pragma once

// What the WebSocket client and server share: the event loop of one
// component on the caller's thread, bounded operations on it, the
// configuration and the mapping of network errors to kit codes.

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/error.hpp>

#include <chrono>
#include <functional>
#include <string>

namespace gnkit
{
// The bound of a closing handshake, from either side, with the TCP close.
constexpr std::chrono::seconds kWSCloseBound(5);

class WSEventLoop
{
public:
    boost::asio::io_context& Context() { return mIO; }
    // Handles what is ready, waiting at most waitMillis for something.
    void Process(int waitMillis);
    // Runs until done() or the bound; false when the bound came first.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds bound);

private:
    boost::asio::io_context mIO;
};

// A "Name=Value" setting: SelectWaitMillis, or the TLS verification setting
// (always the kit's full check). A kit code.
int ConfigureWS(const char* text, int& selectWaitMillis);
// A kit code for a network or WebSocket failure, and its text.
int WSErrorCode(const boost::beast::error_code& error);
std::string WSErrorText(const boost::beast::error_code& error);
} // namespace gnkit
