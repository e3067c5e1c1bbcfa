#pragma once

// The kit's OAuth component: the authorization-code flow with PKCE (S256)
// and a random state. A local web server on loopback (Boost.Beast, plain or
// TLS) waits for the browser's redirect, at most BrowserResponseTimeout;
// the code is then exchanged at the token endpoint with libcurl, over
// verified TLS or plain HTTP to a loopback host only. A set refresh token
// makes the same method refresh instead. Interrupt may come from any thread.

#include "network/kit/common/KitComponent.h"

#include <atomic>
#include <map>
#include <string>
#include <vector>
#include <sys/types.h>

namespace gnkit
{
struct TokenRequest;

class KitOAuth : public KitComponent
{
public:
    KitOAuth(GNKitEventSink sink, void* object);
    ~KitOAuth() override;

    void* Get(int property, int index, int* outLength, int64_t* outValue64) override;
    int Set(int property, int index, const void* value, int length) override;
    int Do(int method, int paramCount, void* params[], int lengths[], int64_t* outValue64) override;

    // Safe from any thread: the running flow ends with kErrorInterrupted.
    void Interrupt() { mInterrupted.store(true, std::memory_order_release); }

private:
    int Configure(const char* text);
    int GetAuthorization(void* params[]);
    // The browser part: fills outCode, or fails.
    int WaitForCode(const std::string& state, const std::string& challenge, std::string& outCode,
                    std::string& outRedirectURI);
    int RequestToken(const std::string& form);
    int LaunchBrowser(const std::string& url);
    void ReapBrowsers();
    void Log(int level, const char* type, const std::string& message);
    std::string TextProperty(int property) const;
    bool IsInterrupted() const { return mInterrupted.load(std::memory_order_acquire); }

    friend class OAuthRedirectHandler;
    // Raises the return-URL event and takes the handler's page.
    int RaiseReturnURL(const std::string& query, std::string& outHeader, std::string& outBody);

    std::map<int, std::string> mTexts;
    std::map<int, long long> mIntegers;
    std::string mReplyBody;
    std::string mResult;
    long long mBrowserTimeoutSeconds = 600;
    int mLogLevel = 0;
    bool mInterruptImmediately = false;
    std::string mWebServerHost = "127.0.0.1";
    std::atomic<bool> mInterrupted{false};
    std::vector<pid_t> mBrowsers;
};
} // namespace gnkit
