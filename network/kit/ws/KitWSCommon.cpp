/*
 * Runs an Asio io_context on the caller's thread and turns settings and network errors into kit
 * codes. Handlers run inside Process and RunUntil, so an operation started on the loop moves on
 * while one of them is running. WSErrorText goes through WSErrorCode first, so the code and the
 * text of one error agree.
 */
#include "network/kit/ws/KitWSCommon.h"

#include "network/kit/GNKit.h"
#include "network/kit/common/KitErrors.h"
#include "network/kit/tls/KitTLS.h"
#include "network/kit/common/KitSetting.h"

#include <boost/asio/error.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/websocket/error.hpp>

#include <strings.h>

namespace gnkit
{
namespace
{
constexpr std::chrono::milliseconds kSlice(20);
} // namespace

void WSEventLoop::Process(int waitMillis)
{
    // An io_context that ran out of work stays stopped, and poll or run_for would then return at
    // once without running a handler.
    if (mIO.stopped())
        mIO.restart();
    if (waitMillis <= 0)
        mIO.poll();
    else
        mIO.run_for(std::chrono::milliseconds(waitMillis));
}

bool WSEventLoop::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done())
    {
        // The wait is cut into slices so that done is tested between them: with work pending, a
        // bound of 50 ms runs as about 20, 20 and 10 ms.
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        if (mIO.stopped())
            mIO.restart();
        mIO.run_for(std::min<std::chrono::steady_clock::duration>(kSlice, deadline - now));
    }
    return true;
}

int ConfigureWS(const char* text, int& selectWaitMillis)
{
    const KitSetting setting(text);
    if (!setting.HasValue())
        return kGNKitErrorInvalidArgument;
    int result = kGNKitOK;
    KitTLS tls;
    // A setting recognised here ends with its own code. The KitTLS object is local, so nothing of
    // it outlasts the call.
    if (tls.Configure(setting.Name(), setting.Value(), result))
        return result;
    long long parsed = 0;
    // A refused setting leaves the caller's previous wait untouched.
    if (!setting.Is(GNKitWS::kConfigSelectWaitMillis) ||
        !ParseSettingNumber(setting.Value(), GNKitWS::kMaxSelectWaitMillis, parsed))
        return kGNKitErrorInvalidArgument;
    selectWaitMillis = static_cast<int>(parsed);
    return kGNKitOK;
}

int WSErrorCode(const boost::beast::error_code& error)
{
    namespace websocket = boost::beast::websocket;
    if (error == websocket::error::message_too_big)
        return kGNKitErrorMessageSize;
    // Must precede the system category test, because on POSIX systems an aborted operation is
    // ECANCELED in that category.
    if (error == boost::asio::error::operation_aborted)
        return kGNKitErrorInterrupted;
    if (error == boost::beast::error::timeout)
        return ErrnoToCode(ETIMEDOUT);
    if (error.category() == boost::asio::error::get_ssl_category() ||
        error.category() == boost::asio::ssl::error::get_stream_category())
        return kGNKitErrorTLSHandshake;
    // The misc category holds Asio's end of file, so a TCP stream that simply ends maps to
    // ECONNRESET.
    if (error.category() == boost::system::system_category() ||
        error.category() == boost::asio::error::get_misc_category())
        return error.category() == boost::system::system_category() ? ErrnoToCode(error.value())
                                                                    : ErrnoToCode(ECONNRESET);
    if (error.category() == boost::asio::error::get_netdb_category())
        return kGNKitErrorHostNotFound;
    return ErrnoToCode(ECONNABORTED);
}

std::string WSErrorText(const boost::beast::error_code& error)
{
    const int code = WSErrorCode(error);
    if (code == kGNKitErrorMessageSize)
        return "Message too large";
    // Fixed kit texts for socket codes, the library's text otherwise.
    const std::string text = CodeText(code);
    return text != "System error" ? text : error.message();
}
} // namespace gnkit
