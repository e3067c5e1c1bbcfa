#pragma once

#include "network/binding/OAuth.h"
#include "network/component/GNIPWorksComponent.h"
#include "network/oauth/GNOAuth2Imp.h"

#include <string>

// The OAuth 2 client over the kit's OAuth component. The kit adds a random
// state and a PKCE challenge to every authorization; this class turns the
// token endpoint's answer into a token and masks the log.
class GNIPWorksOAuth2Imp : public GNOAuth2Imp, public GNIPWorksComponent<OAuth>
{
public:
    GNIPWorksOAuth2Imp(const GString& authorizationEndpoint, const GString& tokenEndpoint,
                       const GString& clientId, bool hasClientSecret, const GString& clientSecret);
    ~GNIPWorksOAuth2Imp() override;

    int SetWebServerPort(int port) override;
    void SetSuccessPageHTML(const GString& html) override;
    void SetFailurePageHTML(const GString& html) override;
    void SetFailurePageFunction(FailurePageFunction function) override;
    void SetBrowserResponseTimeout(const int64_t& seconds) override;
    void SetLogFunction(LogFunction function) override;
    void SetProxy(const GString& server, const GString& user, const GString& password, int port) override;
    void SetWebServerCertificate(bool enable, const GBuffer& certificate, const GString& password,
                                 const GString& path) override;
    GNOAuth2Token Authorize(const GString& scope) override;
    GNOAuth2Token Refresh(const GString& refreshToken, const GString& scope) override;
    void Interrupt() override;

    int FireReturnURL(const char* query, const char*& outHeader, const char*& outBody,
                      int& outBodyLength) override;
    int FireLog(const char* message, const char* type) override;

private:
    void Log(const GString& line) const;
    void ConfigureNumber(const char* name, long long value);
    // Method 6 and the token of its answer.
    GNOAuth2Token Exchange(const GString& scope, const GString& defaultRefreshToken, bool logFailure);

    std::string mSuccessPage;
    std::string mFailurePageBody;
    FailurePageFunction mFailurePage;
    LogFunction mLogFunction;
    bool mWebServerSSL = false;
    GBuffer mCertificateData;
    std::string mCertificatePassword;
    std::string mCertificatePath;
};
