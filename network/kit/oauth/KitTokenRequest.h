#pragma once

// The OAuth component's token request: a form POST with libcurl. TLS peers
// are verified against the system store and the host name; plain HTTP is
// allowed to loopback hosts only. The answer is bounded in size and the
// request in time, and an interrupt flag ends it early.

#include <atomic>
#include <string>

namespace gnkit
{
// application/x-www-form-urlencoded pairs.
class FormBuilder
{
public:
    void Add(const std::string& name, const std::string& value);
    const std::string& Get() const { return mText; }

private:
    std::string mText;
};

struct TokenRequest
{
    static void GlobalInit();
    // https, or http to 127.0.0.0/8, ::1 or localhost.
    static bool IsAllowedEndpoint(const std::string& url);

    // A kit code; the status and body of any answer that came.
    int Perform(std::string& outBody, long& outStatus, std::string& outErrorText) const;

    std::string mURL;
    std::string mForm;
    std::string mHeaderLines;
    std::string mProxyServer;
    int mProxyPort = 0;
    std::string mProxyUser;
    std::string mProxyPassword;
    bool mProxyFromEnvironment = false;
    const std::atomic<bool>* mInterrupted = nullptr;
};
} // namespace gnkit
