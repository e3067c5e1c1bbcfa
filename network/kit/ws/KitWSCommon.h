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

// "SelectWaitMillis=<n>"; false for another name, outResult for a bad value.
bool ConfigureSelectWait(const char* text, int& selectWaitMillis, int& outResult);
// A kit code for a network or WebSocket failure, and its text.
int WSErrorCode(const boost::beast::error_code& error);
std::string WSErrorText(const boost::beast::error_code& error);
} // namespace gnkit
