/*
 * Runs a small HTTP or HTTPS server on a loopback address that lives until one request gets a
 * final reply. Start loads the certificate, binds the port and queues the first accept, but
 * nothing is served until the owner calls RunFor repeatedly; connections, the handler and writes
 * all run on that thread. Accept makes a Session for each connection, which reads a request, asks
 * the handler for a reply and writes it. A final reply sets two flags in the shared State, first
 * when it is ready and then when its write has ended, and the owner polls them.
 */
#include "network/kit/oauth/KitOAuthServer.h"

#include "network/kit/GNKit.h"
#include "network/kit/common/KitAsio.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>

#include <optional>

namespace gnkit
{
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace
{
struct BIODeleter
{
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct KeyDeleter
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateDeleter
{
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using UniqueBIO = std::unique_ptr<BIO, BIODeleter>;
using UniqueKey = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using UniqueCertificate = std::unique_ptr<X509, CertificateDeleter>;

// The BIO reads the string's memory in place without copying it, so the string must outlive the
// BIO.
UniqueBIO MemoryBIO(const std::string& bytes)
{
    return UniqueBIO(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
}

// Takes the first certificate as the server's own and any later ones as its chain, then looks for
// the private key. False may simply mean that the bytes are not PEM, so Start tries PKCS#12 next.
bool LoadPEM(SSL_CTX* context, const std::string& bytes, const std::string& password)
{
    void* passwordArgument = const_cast<char*>(password.c_str());
    UniqueBIO input = MemoryBIO(bytes);
    UniqueCertificate certificate(PEM_read_bio_X509(input.get(), nullptr, nullptr, passwordArgument));
    if (certificate == nullptr || SSL_CTX_use_certificate(context, certificate.get()) != 1)
        return false;
    // Further certificates in the text form the chain.
    while (X509* extra = PEM_read_bio_X509(input.get(), nullptr, nullptr, passwordArgument))
    {
        // On success the context owns the certificate, so it is freed here only on failure.
        if (SSL_CTX_add0_chain_cert(context, extra) != 1)
            X509_free(extra);
    }
    // The loop above read to the end of the text, so the key needs a fresh BIO from the start; it
    // may stand before or after the certificates.
    input = MemoryBIO(bytes);
    UniqueKey key(PEM_read_bio_PrivateKey(input.get(), nullptr, nullptr, passwordArgument));
    // The chain loop ends by failing to find another certificate, which leaves an entry in
    // OpenSSL's error queue that later TLS calls could mistake for their own.
    ERR_clear_error();
    return key != nullptr && SSL_CTX_use_PrivateKey(context, key.get()) == 1 &&
           SSL_CTX_check_private_key(context) == 1;
}

bool LoadPKCS12(SSL_CTX* context, const std::string& bytes, const std::string& password)
{
    UniqueBIO input = MemoryBIO(bytes);
    PKCS12* store = d2i_PKCS12_bio(input.get(), nullptr);
    if (store == nullptr)
        return false;
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    STACK_OF(X509)* chain = nullptr;
    const bool parsed = PKCS12_parse(store, password.c_str(), &key, &certificate, &chain) == 1;
    PKCS12_free(store);
    UniqueKey ownedKey(key);
    UniqueCertificate ownedCertificate(certificate);
    bool loaded = parsed && key != nullptr && certificate != nullptr &&
                  SSL_CTX_use_certificate(context, certificate) == 1 &&
                  SSL_CTX_use_PrivateKey(context, key) == 1;
    for (int i = 0; loaded && chain != nullptr && i < sk_X509_num(chain); ++i)
    {
        X509* extra = sk_X509_value(chain, i);
        if (SSL_CTX_add1_chain_cert(context, extra) != 1)
            loaded = false;
    }
    // add1 took a reference of its own for each chain certificate, so the whole stack is released
    // here, on failure too; a null stack is accepted.
    sk_X509_pop_free(chain, X509_free);
    return loaded && SSL_CTX_check_private_key(context) == 1;
}

const char* StatusText(int status)
{
    switch (status)
    {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    default:
        return "";
    }
}

// Header lines of the handler ("Name: value\r\n") into the response.
void ApplyHeader(const std::string& header, http::response<http::string_body>& response)
{
    size_t start = 0;
    while (start < header.size())
    {
        size_t end = header.find("\r\n", start);
        if (end == std::string::npos)
            end = header.size();
        const std::string line = header.substr(start, end - start);
        const size_t colon = line.find(':');
        if (colon != std::string::npos && colon > 0)
        {
            size_t valueStart = colon + 1;
            while (valueStart < line.size() && line[valueStart] == ' ')
                ++valueStart;
            // set replaces an existing field, so the handler can override the default
            // Content-Type, and of two lines with the same name the last one wins.
            response.set(line.substr(0, colon), line.substr(valueStart));
        }
        start = end + 2;
    }
}
} // namespace

// The io_context is declared first so that it is destroyed last, after the acceptor that uses it.
// Sessions keep a bare pointer to this struct, so their handlers may run only while the server
// still owns it. The flags are plain because they are set inside RunFor.
struct OAuthWebServer::State
{
    asio::io_context mIO;
    std::optional<asio::ssl::context> mTLS;
    std::optional<tcp::acceptor> mAcceptor;
    Handler mHandler;
    bool mFinalReply = false;
    bool mDone = false;
};

namespace
{
// One connection: reads requests, answers each through the handler.
template <class Stream> class Session : public std::enable_shared_from_this<Session<Stream>>
{
public:
    Session(Stream stream, OAuthWebServer::State* state) : mStream(std::move(stream)), mState(state) {}

    // Each pending operation's callback holds a shared pointer to the session. When a callback
    // returns without starting another operation, the last reference goes and the connection
    // closes; that is how errors and timeouts end it.
    void Start()
    {
        if constexpr (std::is_same_v<Stream, beast::tcp_stream>)
            Read();
        else
        {
            beast::get_lowest_layer(mStream).expires_after(
                std::chrono::seconds(GNKitOAuth::kRequestIdleSeconds));
            mStream.async_handshake(asio::ssl::stream_base::server,
                                    [self = this->shared_from_this()](beast::error_code error)
                                    {
                                        if (!error)
                                            self->Read();
                                    });
        }
    }

private:
    void Read()
    {
        // A parser handles one message, so each request gets a new one. mBuffer is kept, because
        // it may already hold the start of the next request.
        mParser.emplace();
        mParser->header_limit(GNKitOAuth::kMaxRequestBytes);
        mParser->body_limit(GNKitOAuth::kMaxRequestBytes);
        beast::get_lowest_layer(mStream).expires_after(std::chrono::seconds(GNKitOAuth::kRequestIdleSeconds));
        http::async_read(mStream, mBuffer, *mParser,
                         [self = this->shared_from_this()](beast::error_code error, size_t)
                         {
                             if (!error)
                                 self->Answer();
                         });
    }

    void Answer()
    {
        const auto& request = mParser->get();
        OAuthServerReply reply;
        mState->mHandler(std::string(request.method_string()), std::string(request.target()), reply);
        mResponse.emplace(static_cast<http::status>(reply.mStatus), request.version());
        mResponse->reason(StatusText(reply.mStatus));
        mResponse->set(http::field::content_type, "text/html; charset=utf-8");
        mResponse->set(http::field::cache_control, "no-store");
        // Applied after the defaults so that the handler's lines win, but before keep_alive and
        // prepare_payload, which set the connection and length fields to match what is really
        // sent.
        ApplyHeader(reply.mHeader, *mResponse);
        mResponse->body() = std::move(reply.mBody);
        mResponse->keep_alive(!reply.mFinal && request.keep_alive());
        mResponse->prepare_payload();
        mFinal = reply.mFinal;
        // Set before the write starts, so the waiting owner can switch from its browser timeout to
        // the shorter write limit.
        if (mFinal)
            mState->mFinalReply = true;
        http::async_write(mStream, *mResponse,
                          [self = this->shared_from_this()](beast::error_code error, size_t)
                          { self->Written(error); });
    }

    // A final reply counts as done even when its write failed, since the handler has already taken
    // the result.
    void Written(beast::error_code error)
    {
        if (mFinal)
        {
            mState->mDone = true;
            return;
        }
        if (!error && mResponse->keep_alive())
            Read();
    }

    Stream mStream;
    OAuthWebServer::State* mState;
    beast::flat_buffer mBuffer;
    std::optional<http::request_parser<http::string_body>> mParser;
    std::optional<http::response<http::string_body>> mResponse;
    bool mFinal = false;
};

void Accept(const std::shared_ptr<OAuthWebServer::State>& state);
} // namespace

OAuthWebServer::OAuthWebServer() : mState(std::make_shared<State>()) {}

OAuthWebServer::~OAuthWebServer()
{
    // Closing everything and letting the handlers finish on this thread.
    if (mState->mAcceptor)
    {
        beast::error_code ignored;
        mState->mAcceptor->close(ignored);
    }
    mState->mIO.stop();
}

// An empty certificate means plain HTTP. Host must be a numeric loopback address; a name or any
// other address is refused before a socket is opened.
int OAuthWebServer::Start(const std::string& host, int port, const std::string& certificate,
                          const std::string& password, Handler handler)
{
    mState->mHandler = std::move(handler);
    if (!certificate.empty())
    {
        mState->mTLS.emplace(asio::ssl::context::tls_server);
        SSL_CTX* context = mState->mTLS->native_handle();
        SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
        if (!LoadPEM(context, certificate, password) && !LoadPKCS12(context, certificate, password))
        {
            ERR_clear_error();
            return GNKitOAuth::kErrorBadCertificate;
        }
    }
    beast::error_code error;
    const auto address = asio::ip::make_address(host, error);
    if (error || !address.is_loopback())
        return kGNKitErrorInvalidArgument;
    tcp::acceptor& acceptor = mState->mAcceptor.emplace(mState->mIO);
    const int listening = ListenOn(acceptor, tcp::endpoint(address, static_cast<unsigned short>(port)));
    if (listening != kGNKitOK)
        return listening;
    Accept(mState);
    return kGNKitOK;
}

int OAuthWebServer::GetPort() const
{
    beast::error_code error;
    // Asks the socket, so a start with port 0 yields the port the system chose. Gives 0 before
    // Start has opened the acceptor.
    return mState->mAcceptor ? mState->mAcceptor->local_endpoint(error).port() : 0;
}

void OAuthWebServer::RunFor(std::chrono::milliseconds slice)
{
    mState->mIO.run_for(slice);
    // A context that was stopped or ran out of work stays stopped, and later calls would return at
    // once without this restart.
    if (mState->mIO.stopped())
        mState->mIO.restart();
}

bool OAuthWebServer::IsDone() const
{
    return mState->mDone;
}

bool OAuthWebServer::HasFinalReply() const
{
    return mState->mFinalReply;
}

namespace
{
void Accept(const std::shared_ptr<OAuthWebServer::State>& state)
{
    // The callback is stored inside the State's own io_context, so a shared pointer here would
    // form a cycle and keep the State alive for good.
    std::weak_ptr<OAuthWebServer::State> weak = state;
    state->mAcceptor->async_accept(
        [weak](beast::error_code error, tcp::socket socket)
        {
            const std::shared_ptr<OAuthWebServer::State> state = weak.lock();
            if (state == nullptr || error == asio::error::operation_aborted || !state->mAcceptor->is_open())
                return;
            // A failed accept costs only that one connection; the next accept is still queued
            // below.
            if (!error)
            {
                if (state->mTLS)
                {
                    using TLSStream = beast::ssl_stream<beast::tcp_stream>;
                    std::make_shared<Session<TLSStream>>(
                        TLSStream(beast::tcp_stream(std::move(socket)), *state->mTLS), state.get())
                        ->Start();
                }
                else
                    std::make_shared<Session<beast::tcp_stream>>(beast::tcp_stream(std::move(socket)),
                                                                 state.get())
                        ->Start();
            }
            Accept(state);
        });
}
} // namespace
} // namespace gnkit
