#pragma once

// The OAuth component's local web server: HTTP/1.1 (or HTTPS) on one
// loopback address, driven in bounded slices on the caller's thread so that
// the handler runs there. Requests larger than kMaxRequestBytes or silent
// for kRequestIdleSeconds are dropped.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace gnkit
{
struct OAuthServerReply
{
    int mStatus = 200;
    std::string mHeader; // "Name: value\r\n" lines
    std::string mBody;
    // Set by the handler: once this reply is written the server is done.
    bool mFinal = false;
};

class OAuthWebServer
{
public:
    using Handler =
        std::function<void(const std::string& method, const std::string& target, OAuthServerReply&)>;

    OAuthWebServer();
    ~OAuthWebServer();
    OAuthWebServer(const OAuthWebServer&) = delete;
    OAuthWebServer& operator=(const OAuthWebServer&) = delete;

    // TLS when certificate is not empty: a PEM text (certificate, chain and
    // key) or PKCS#12 bytes, with their password. Returns a kit code.
    int Start(const std::string& host, int port, const std::string& certificate, const std::string& password,
              Handler handler);
    int GetPort() const;
    // Processes network work for at most the slice.
    void RunFor(std::chrono::milliseconds slice);
    // A final reply has been written (or its connection failed).
    bool IsDone() const;
    // A final reply was produced (its write may still be under way).
    bool HasFinalReply() const;

    // Network state; handlers run only inside RunFor, so they reach it by a
    // plain pointer.
    struct State;

private:
    std::shared_ptr<State> mState;
};
} // namespace gnkit
