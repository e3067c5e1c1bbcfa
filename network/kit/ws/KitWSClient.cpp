/*
 * Opens a ws or wss client connection, directly or through an HTTP proxy, and reports what arrives
 * on it to the event sink. Connect goes through fixed stages: resolve, TCP connect, proxy CONNECT,
 * TLS handshake, WebSocket handshake; mConnection is set and reading starts only after the last
 * one succeeds. The operations underneath are asynchronous, but Connect, Send and Disconnect each
 * run mLoop until their own completion flag is set or a time limit passes. Between those calls the
 * owner has to keep calling DoEvents, which runs the same loop so that incoming messages and
 * closes are handled.
 */
#include "network/kit/ws/KitWSClient.h"

#include "network/kit/common/KitAsio.h"
#include "network/kit/common/KitBase64.h"
#include "network/kit/common/KitErrors.h"
#include "network/kit/tls/KitTLS.h"
#include "network/kit/ws/KitProxyReply.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/ssl.hpp>
#include <curl/curl.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace gnkit
{
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace
{
using PlainConnection = WSConnectionOver<beast::tcp_stream>;
using SecureConnection = WSConnectionOver<beast::ssl_stream<beast::tcp_stream>>;

// Applies to each stage of Connect on its own, not to the call as a whole.
constexpr std::chrono::seconds kConnectBound(30);
constexpr std::chrono::seconds kSendBound(30);
constexpr int kMaxPort = 65535;

// Null gives an empty string and a positive length takes exactly that many bytes. With any other
// length the text must end in a zero byte.
std::string TextValue(const void* value, int length)
{
    const char* text = static_cast<const char*>(value);
    if (text == nullptr)
        return std::string();
    return length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string(text);
}

// mPort stays empty when the URL names no port, so that each caller can choose its own default.
// mPath holds path and query together, ready for the request line, and mHost an IPv6 address
// without brackets.
struct URLParts
{
    std::string mScheme;
    std::string mHost;
    std::string mPort;
    std::string mPath;
    std::string mUser;
    std::string mPassword;
};

// Splits a URL with libcurl's parser. With defaultScheme, text without a scheme is accepted too,
// because proxy variables are often written as just host and port. Returns false for a URL without
// a host.
bool ParseURL(const std::string& url, URLParts& out, bool defaultScheme)
{
    CURLU* parsed = curl_url();
    if (parsed == nullptr)
        return false;
    // The parser must also let through schemes that the linked libcurl cannot transfer, which may
    // include ws and wss; Connect does its own scheme check.
    const unsigned flags = CURLU_NON_SUPPORT_SCHEME | (defaultScheme ? CURLU_GUESS_SCHEME : 0);
    bool valid = curl_url_set(parsed, CURLUPART_URL, url.c_str(), flags) == CURLUE_OK;
    // When the URL lacks a part, curl_url_get fails and the target keeps its default. curl_free
    // accepts null, so one call serves both outcomes.
    auto part = [&](CURLUPart which, std::string& target, unsigned partFlags = 0)
    {
        char* text = nullptr;
        if (curl_url_get(parsed, which, &text, partFlags) == CURLUE_OK && text != nullptr)
            target = text;
        curl_free(text);
    };
    if (valid)
    {
        part(CURLUPART_SCHEME, out.mScheme);
        part(CURLUPART_HOST, out.mHost);
        part(CURLUPART_PORT, out.mPort);
        // User and password are decoded, so "p%40ss" becomes "p@ss". Path and query are left
        // encoded, because they go into the request as they stand.
        part(CURLUPART_USER, out.mUser, CURLU_URLDECODE);
        part(CURLUPART_PASSWORD, out.mPassword, CURLU_URLDECODE);
        std::string path;
        std::string query;
        part(CURLUPART_PATH, path);
        part(CURLUPART_QUERY, query);
        // The path "/chat" with the query "room=5" gives "/chat?room=5"; a missing path becomes
        // "/", since a request needs one.
        out.mPath = (path.empty() ? "/" : path) + (query.empty() ? "" : "?" + query);
        // libcurl returns an IPv6 host as "[::1]", but resolving and the certificate check need
        // the bare "::1". Connect puts the brackets back wherever it writes host and port
        // together.
        if (out.mHost.size() > 2 && out.mHost.front() == '[')
            out.mHost = out.mHost.substr(1, out.mHost.size() - 2);
    }
    curl_url_cleanup(parsed);
    return valid && !out.mHost.empty();
}
} // namespace

// The end point the URL names, as opposed to a proxy in between. mSecure selects the stream type
// and also the environment variable that ProxyFor reads.
struct KitWSClient::Target
{
    URLParts mURL;
    bool mSecure = false;
};

KitWSClient::KitWSClient(GNKitEventSink sink, void* object) : KitComponent(sink, object) {}

// Aborts instead of starting a closing handshake; for an orderly close the owner calls Disconnect
// first.
KitWSClient::~KitWSClient()
{
    if (mConnection != nullptr)
        mConnection->Abort();
}

// The proxy's user and password can be set but not read back: like unknown properties, they give
// null.
void* KitWSClient::Get(int property, int /*index*/, int* outLength, int64_t* outValue64)
{
    long long value = 0;
    switch (property)
    {
    case GNKitWSClient::kConnected:
        value = IsConnected() ? 1 : 0;
        break;
    case GNKitWSClient::kMessageType:
        value = mMessageType;
        break;
    case GNKitWSClient::kProxyFromEnvironment:
        value = mProxyFromEnvironment ? 1 : 0;
        break;
    case GNKitWSClient::kProxyPort:
        value = mProxyPort;
        break;
    case GNKitWSClient::kProxyServer:
        if (outLength != nullptr)
            *outLength = static_cast<int>(mProxyServer.size());
        // Points into the member, so it holds only until the proxy server is next set or the
        // client goes away.
        return mProxyServer.data();
    default:
        return nullptr;
    }
    if (outValue64 != nullptr)
        *outValue64 = value;
    return IntegerResult(value);
}

int KitWSClient::Set(int property, int /*index*/, const void* value, int length)
{
    // For numeric properties the pointer's own value is the number. The text properties ignore
    // this and read the memory that value points to.
    const long long number = static_cast<long long>(reinterpret_cast<intptr_t>(value));
    switch (property)
    {
    // Stored without a check; Send refuses a type that is neither text nor binary.
    case GNKitWSClient::kMessageType:
        mMessageType = number;
        return kGNKitOK;
    case GNKitWSClient::kProxyFromEnvironment:
        mProxyFromEnvironment = number != 0;
        return kGNKitOK;
    case GNKitWSClient::kProxyPort:
        if (number < 0 || number > kMaxPort)
            return Fail(kGNKitErrorInvalidArgument);
        mProxyPort = static_cast<int>(number);
        return kGNKitOK;
    case GNKitWSClient::kProxySSL:
        mProxySSL = number;
        return kGNKitOK;
    case GNKitWSClient::kProxyServer:
        mProxyServer = TextValue(value, length);
        return kGNKitOK;
    case GNKitWSClient::kProxyUser:
        mProxyUser = TextValue(value, length);
        return kGNKitOK;
    case GNKitWSClient::kProxyPassword:
        mProxyPassword = TextValue(value, length);
        return kGNKitOK;
    default:
        return Fail(kGNKitErrorInvalidArgument);
    }
}

int KitWSClient::Do(int method, int paramCount, void* params[], int lengths[], int64_t* /*outValue64*/)
{
    const bool hasParam = paramCount >= 1 && params != nullptr && params[0] != nullptr;
    switch (method)
    {
    case GNKitWSClient::kConfig:
    {
        if (!hasParam)
            return Fail(kGNKitErrorInvalidArgument);
        const int result = ConfigureWS(static_cast<const char*>(params[0]), mSelectWaitMillis);
        return result != kGNKitOK ? Fail(result) : kGNKitOK;
    }
    case GNKitWSClient::kConnect:
        if (!hasParam)
            return Fail(kGNKitErrorInvalidArgument);
        return Connect(static_cast<const char*>(params[0]));
    case GNKitWSClient::kDisconnect:
        return Disconnect();
    case GNKitWSClient::kDoEvents:
        mLoop.Process(mSelectWaitMillis);
        // Tested after the loop has run, because an event handler may have called Disconnect in
        // the meantime and left mConnection null.
        if (mConnection != nullptr)
            mConnection->WatchClose();
        return kGNKitOK;
    case GNKitWSClient::kSend:
        if (!hasParam || lengths == nullptr || lengths[0] < 0)
            return Fail(kGNKitErrorInvalidArgument);
        return Send(static_cast<const char*>(params[0]), lengths[0]);
    default:
        return Fail(kGNKitErrorInvalidArgument);
    }
}

// An empty host on return with kGNKitOK means a direct connection. A server set on the component
// wins over the environment. When the environment supplies the proxy, user and password come from
// that URL and replace the ones set as properties, even if the URL has none. credentials is the
// Base64 form of "user:password" and is filled only when there is both a proxy and a user.
int KitWSClient::ProxyFor(const Target& target, std::string& host, std::string& port,
                          std::string& credentials) const
{
    std::string user = mProxyUser;
    std::string password = mProxyPassword;
    if (!mProxyServer.empty())
    {
        host = mProxyServer;
        // Port 0 counts as not set and becomes 80.
        port = std::to_string(mProxyPort > 0 ? mProxyPort : 80);
    }
    else if (mProxyFromEnvironment)
    {
        // A wss target reads the https variable and a ws target the http one. The lower-case name
        // is tried first, and an empty value counts as unset, so the upper-case name still gets
        // its turn.
        const char* names[] = {target.mSecure ? "https_proxy" : "http_proxy",
                               target.mSecure ? "HTTPS_PROXY" : "HTTP_PROXY"};
        const char* value = nullptr;
        for (const char* name : names)
        {
            value = std::getenv(name);
            if (value != nullptr && value[0] != '\0')
                break;
        }
        if (value == nullptr || value[0] == '\0')
            return kGNKitOK;
        URLParts proxy;
        if (!ParseURL(value, proxy, true))
            return kGNKitErrorInvalidArgument;
        host = proxy.mHost;
        port = proxy.mPort.empty() ? "80" : proxy.mPort;
        user = proxy.mUser;
        password = proxy.mPassword;
    }
    if (!host.empty() && !user.empty())
        credentials = Base64(user + ":" + password);
    return kGNKitOK;
}

// Blocks until the connection is open or a stage has failed. Until the end the new connection is
// held only by the local plain or secure pointer, so an early return drops it and leaves
// mConnection as it was.
int KitWSClient::Connect(const std::string& url)
{
    if (IsConnected())
        return Fail(ErrnoToCode(EISCONN));
    Target target;
    if (!ParseURL(url, target.mURL, false))
        return Fail(kGNKitErrorInvalidArgument, "Invalid WebSocket URL");
    if (strcasecmp(target.mURL.mScheme.c_str(), "wss") == 0)
        target.mSecure = true;
    else if (strcasecmp(target.mURL.mScheme.c_str(), "ws") != 0)
        return Fail(kGNKitErrorInvalidArgument, "The URL must begin with ws:// or wss://");
    if (target.mURL.mPort.empty())
        target.mURL.mPort = target.mSecure ? "443" : "80";

    std::string proxyHost;
    std::string proxyPort;
    std::string credentials;
    const int proxyResult = ProxyFor(target, proxyHost, proxyPort, credentials);
    if (proxyResult != kGNKitOK)
        return Fail(proxyResult, "Invalid proxy setting");
    // With a proxy the socket goes to the proxy, while the target's own host and port still serve
    // the CONNECT line, the certificate check and the Host header.
    const std::string& connectHost = proxyHost.empty() ? target.mURL.mHost : proxyHost;
    const std::string& connectPort = proxyHost.empty() ? target.mURL.mPort : proxyPort;

    // Exactly one of these gets set. Their stream types differ, so the stages they share work on
    // transport, the TCP layer beneath either.
    std::shared_ptr<PlainConnection> plain;
    std::shared_ptr<SecureConnection> secure;
    if (target.mSecure)
    {
        int tlsResult = kGNKitOK;
        UniqueSSLContext native = KitTLS::NewClientContext(tlsResult);
        if (native == nullptr)
            return Fail(tlsResult);
        // The asio context takes ownership of the released pointer and frees it in its destructor.
        mTLS.emplace(native.release());
        secure = std::make_shared<SecureConnection>(mLoop.Context(), *mTLS);
    }
    else
        plain = std::make_shared<PlainConnection>(mLoop.Context());
    beast::tcp_stream& transport =
        secure ? beast::get_lowest_layer(secure->Stream()) : beast::get_lowest_layer(plain->Stream());

    // Resolve and connect.
    bool done = false;
    beast::error_code error;
    tcp::resolver resolver(mLoop.Context());
    tcp::resolver::results_type addresses;
    resolver.async_resolve(connectHost, connectPort,
                           [&](beast::error_code result, tcp::resolver::results_type found)
                           {
                               error = result;
                               addresses = std::move(found);
                               done = true;
                           });
    if (!mLoop.RunUntil([&] { return done; }, kConnectBound))
    {
        resolver.cancel();
        mLoop.RunUntil([&] { return done; }, kWSCloseBound);
        return Fail(ErrnoToCode(ETIMEDOUT));
    }
    if (error)
        return Fail(WSErrorCode(error), WSErrorText(error));
    // Runs one asynchronous operation as if it were blocking. start launches it, and its callback
    // must store the result in error and set done. Both are shared by the stages, so they are
    // reset first; otherwise the done flag of the previous stage would end this one at once.
    // Returns true when the operation finished without an error.
    auto step = [&](auto&& start) -> bool
    {
        done = false;
        error = {};
        transport.expires_after(kConnectBound);
        start();
        // The stream's own time-out ends every step; the bound is a safety net.
        if (!mLoop.RunUntil([&] { return done; }, kConnectBound + kWSCloseBound))
        {
            // Closing the socket makes the pending operation complete with an error. The loop then
            // runs again so that its callback, which writes to locals of Connect, gets its turn
            // before the function returns.
            transport.close();
            mLoop.RunUntil([&] { return done; }, kWSCloseBound);
            // Replaces the cancellation error that closing causes, so that the caller is told of a
            // time-out.
            error = beast::error::timeout;
        }
        return !error;
    };
    if (!step(
            [&]
            {
                transport.async_connect(addresses,
                                        [&](beast::error_code result, const tcp::endpoint&)
                                        {
                                            error = result;
                                            done = true;
                                        });
            }))
        return Fail(WSErrorCode(error), WSErrorText(error));

    if (!proxyHost.empty())
    {
        // An IPv6 host needs its brackets here, or its colons would run into the port: "::1" and
        // "443" give "[::1]:443".
        const std::string authority =
            (target.mURL.mHost.find(':') != std::string::npos ? "[" + target.mURL.mHost + "]"
                                                              : target.mURL.mHost) +
            ":" + target.mURL.mPort;
        // Declared outside the step because asio::buffer only refers to these bytes, which must
        // stay in place until the write has completed.
        std::string request = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n";
        if (!credentials.empty())
            request += "Proxy-Authorization: Basic " + credentials + "\r\n";
        request += "\r\n";
        if (!step(
                [&]
                {
                    asio::async_write(transport, asio::buffer(request),
                                      [&](beast::error_code result, size_t)
                                      {
                                          error = result;
                                          done = true;
                                      });
                }))
            return Fail(WSErrorCode(error), WSErrorText(error));
        // Byte by byte up to the empty line, so nothing of the tunnel is read.
        std::string reply;
        int status = 0;
        size_t headerBytes = 0;
        ProxyReplyState state = ProxyReplyState::kIncomplete;
        char byte = 0;
        // Ends at the latest when the reply reaches kMaxProxyReplyBytes, 16384 bytes, without an
        // empty line, which ReadProxyReply reports as refused.
        while (state == ProxyReplyState::kIncomplete)
        {
            if (!step(
                    [&]
                    {
                        asio::async_read(transport, asio::buffer(&byte, 1),
                                         [&](beast::error_code result, size_t)
                                         {
                                             error = result;
                                             done = true;
                                         });
                    }))
                return Fail(WSErrorCode(error), WSErrorText(error));
            reply += byte;
            state = ReadProxyReply(reply, status, headerBytes);
        }
        // status is nonzero only if the status line could be read. A 407 therefore shows up as
        // "(407)" in the text, while a malformed reply gives the text without a number.
        if (state != ProxyReplyState::kEstablished)
            return Fail(ErrnoToCode(ECONNREFUSED),
                        "The proxy refused the connection" +
                            (status != 0 ? " (" + std::to_string(status) + ")" : ""));
    }

    if (secure)
    {
        SSL* connection = secure->Stream().next_layer().native_handle();
        // Has to come before the handshake, whose first message carries the server name and during
        // which the host name is checked. The name is the target's even behind a proxy, because
        // the tunnel ends at the target.
        const int prepared = KitTLS::PrepareClientConnection(connection, target.mURL.mHost);
        if (prepared != kGNKitOK)
            return Fail(prepared);
        const bool shaken = step(
            [&]
            {
                secure->Stream().next_layer().async_handshake(asio::ssl::stream_base::client,
                                                              [&](beast::error_code result)
                                                              {
                                                                  error = result;
                                                                  done = true;
                                                              });
            });
        // Tells two kinds of failure apart. If the peer's certificate was rejected, the text comes
        // from the verification result; if that result is X509_V_OK, the handshake failed for
        // another reason, such as a time-out, and the text of error is used.
        const long verified = SSL_get_verify_result(connection);
        std::string status = shaken ? "OK" : X509_verify_cert_error_string(verified);
        if (!shaken && verified == X509_V_OK)
            status = WSErrorText(error);
        // The verdict is the verification's own: the handler cannot accept a
        // peer that failed it.
        void* params[] = {status.data(), IntegerResult(shaken ? 1 : 0)};
        int paramLengths[] = {0, 0};
        // Raised for both outcomes and ahead of the failure return, so the sink also learns why a
        // peer was turned down.
        RaiseEvent(GNKitWSClient::kEventSSLServerAuthentication, 2, params, paramLengths);
        if (!shaken)
            return Fail(KitTLS::HandshakeFailureCode(connection), status);
    }

    // The port is written out even when it is the default one, so a wss host without a port is
    // sent with ":443".
    const std::string hostHeader =
        (target.mURL.mHost.find(':') != std::string::npos ? "[" + target.mURL.mHost + "]"
                                                          : target.mURL.mHost) +
        ":" + target.mURL.mPort;
    // A generic lambda, because the plain and the secure stream are different types that offer the
    // same call.
    auto handshake = [&](auto& stream)
    {
        return step(
            [&]
            {
                stream.async_handshake(hostHeader, target.mURL.mPath,
                                       [&](beast::error_code result)
                                       {
                                           error = result;
                                           done = true;
                                       });
            });
    };
    const bool opened = secure ? handshake(secure->Stream()) : handshake(plain->Stream());
    if (!opened)
        return Fail(WSErrorCode(error), WSErrorText(error));
    // The deadline armed by the last step is still set on the TCP stream. Left in place, it would
    // cut off the open connection about 30 seconds after that step began.
    transport.expires_never();
    if (secure)
    {
        secure->SetOpen(beast::role_type::client);
        mConnection = secure;
    }
    else
    {
        plain->SetOpen(beast::role_type::client);
        mConnection = plain;
    }
    // The read is started before the Connected event goes out, so a handler may use the connection
    // straight away.
    StartReading();
    std::string description = "OK";
    void* params[] = {IntegerResult(0), description.data()};
    int paramLengths[] = {0, 0};
    RaiseEvent(GNKitWSClient::kEventConnected, 2, params, paramLengths);
    return kGNKitOK;
}

// Turns the connection's two callbacks into events. They hold a bare this, so the connection must
// not call them after the client is gone.
void KitWSClient::StartReading()
{
    std::weak_ptr<WSConnection> weak = mConnection;
    mConnection->StartReading(
        [this](const char* data, size_t size, bool final)
        {
            void* params[] = {const_cast<char*>(data), IntegerResult(final ? 1 : 0)};
            // The length travels with the data because a message may itself contain zero bytes,
            // which makes a terminator useless as its end.
            int paramLengths[] = {static_cast<int>(size), 0};
            RaiseEvent(GNKitWSClient::kEventDataIn, 2, params, paramLengths);
        },
        [this](int status, const std::string& reason, beast::error_code error)
        {
            // An orderly close raises only Disconnected, while any other ending raises an Error
            // event first. A message over the size limit gets a code of its own instead of the
            // general mapping.
            if (error == websocket::error::message_too_big)
                RaiseError(kGNKitErrorMessageSize, WSErrorText(error));
            else if (error != websocket::error::closed)
                RaiseError(WSErrorCode(error), WSErrorText(error));
            // If the peer gave no reason, the error's own text takes its place.
            RaiseDisconnected(status, reason.empty() ? WSErrorText(error) : reason);
        });
}

void KitWSClient::RaiseError(int code, const std::string& text)
{
    // Copied because event parameters are non-const pointers, which a const string cannot supply.
    std::string description = text;
    void* params[] = {IntegerResult(code), description.data()};
    int paramLengths[] = {0, 0};
    RaiseEvent(GNKitWSClient::kEventError, 2, params, paramLengths);
}

void KitWSClient::RaiseDisconnected(int status, const std::string& reason)
{
    std::string description = reason;
    void* params[] = {IntegerResult(status), description.data()};
    int paramLengths[] = {0, 0};
    RaiseEvent(GNKitWSClient::kEventDisconnected, 2, params, paramLengths);
}

// Blocks until the message is written or kSendBound has passed. The loop run here also serves the
// reader, so events can be raised from inside this call.
int KitWSClient::Send(const char* data, int length)
{
    if (mMessageType != GNKitWS::kText && mMessageType != GNKitWS::kBinary)
        return Fail(kGNKitErrorInvalidArgument, "Unsupported message type");
    if (!IsConnected())
        return Fail(ErrnoToCode(ENOTCONN));
    bool done = false;
    beast::error_code error;
    // A share of its own keeps the connection alive for the whole write, since a handler run by
    // the loop may call Disconnect, which empties mConnection.
    const std::shared_ptr<WSConnection> connection = mConnection;
    connection->StartWrite(data, static_cast<size_t>(length), mMessageType == GNKitWS::kBinary, &done,
                           &error);
    if (!mLoop.RunUntil([&] { return done; }, kSendBound))
    {
        // A half-written message cannot be taken up again later, so the connection is given up.
        // The loop then runs on to let the write end while done and error, which it points to,
        // still exist.
        connection->Abort();
        mLoop.RunUntil([&] { return done; }, kWSCloseBound);
        return Fail(ErrnoToCode(ETIMEDOUT));
    }
    return error ? Fail(WSErrorCode(error), WSErrorText(error)) : kGNKitOK;
}

// Without a connection this does nothing and succeeds, so repeated calls are fine.
int KitWSClient::Disconnect()
{
    if (mConnection == nullptr)
        return kGNKitOK;
    // Moved out before the loop runs, so that a nested Disconnect from an event handler finds
    // mConnection null and returns at once.
    const std::shared_ptr<WSConnection> connection = std::move(mConnection);
    // Only a connection that is still open gets a closing handshake and a Disconnected event from
    // here; otherwise it is just torn down.
    if (connection->IsOpen())
    {
        bool done = false;
        connection->StartClose(GNKitWS::kCloseNormal, &done);
        // The peer has kWSCloseBound to complete the close. After that the connection is aborted,
        // and the loop runs once more because the pending close still points to the local done.
        if (!mLoop.RunUntil([&] { return done; }, kWSCloseBound))
        {
            connection->Abort();
            mLoop.RunUntil([&] { return done; }, kWSCloseBound);
        }
        connection->Abort();
        RaiseDisconnected(GNKitWS::kCloseNormal, "Closed by the local side");
    }
    else
        connection->Abort();
    return kGNKitOK;
}
} // namespace gnkit
