#pragma once

// OAuth 2 access tokens by the authorization-code flow through the user's
// web browser, and their refresh.

#include "foundation/core/GBuffer.h"
#include "foundation/text/GString.h"
#include "network/oauth/GNOAuth2Token.h"

#include <functional>

class GNOAuth2Imp
{
public:
    // Receives the redirect's "error" and "error_description" as the
    // browser sent them, unescaped: a page that shows them must escape them
    // for HTML itself.
    using FailurePageFunction = std::function<GString(const GString& error, const GString& description)>;
    // Receives log lines with codes, secrets and tokens masked.
    using LogFunction = std::function<void(const GString& line)>;

    virtual ~GNOAuth2Imp() = default;

    // 0 picks a free port. Returns the kit's result (0 = success).
    virtual int SetWebServerPort(int port) = 0;
    virtual void SetSuccessPageHTML(const GString& html) = 0;
    virtual void SetFailurePageHTML(const GString& html) = 0;
    // An empty function removes the failure page.
    virtual void SetFailurePageFunction(FailurePageFunction function) = 0;
    virtual void SetBrowserResponseTimeout(const int64_t& seconds) = 0;
    // An empty function stops logging.
    virtual void SetLogFunction(LogFunction function) = 0;
    virtual void SetProxy(const GString& server, const GString& user, const GString& password, int port) = 0;
    // The local web server's TLS: a certificate store (PEM or PKCS#12) as
    // bytes or as a file path, which wins when both are given.
    virtual void SetWebServerCertificate(bool enable, const GBuffer& certificate, const GString& password,
                                         const GString& path) = 0;
    // Throw GNException on failure.
    virtual GNOAuth2Token Authorize(const GString& scope) = 0;
    virtual GNOAuth2Token Refresh(const GString& refreshToken, const GString& scope) = 0;
    // Ends a running Authorize or Refresh from any thread.
    virtual void Interrupt() = 0;
};
