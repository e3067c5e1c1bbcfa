#pragma once

// The event rules both request holders (HTTP and upload) share: only
// certificates the kit verified, at most the countdown's redirects, and the
// kit's error descriptions kept as messages.

#include "foundation/core/GBuffer.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GStdStringBridge.h"
#include "network/http/GNHTTPTransferRules.h"
#include "network/component/GNKitText.h"

#include <string>

template <class Base> class GNHTTPHolderRules : public Base
{
public:
    void SetRedirectCountdown(int countdown) { mRedirectCountdown = countdown; }

    int FireSSLServerAuthentication(const std::string&, const std::string&, const std::string&,
                                    const std::string& status, bool& accept) override
    {
        GNHTTPAcceptCertificate(status, accept);
        return 0;
    }

    int FireRedirect(const std::string&, bool& accept) override
    {
        GNHTTPCountRedirect(mRedirectCountdown, accept);
        return 0;
    }

    int FireError(int, const std::string& description) override
    {
        this->AddMessage(ToGString(description, GUTF8Encoding::GetInstance()));
        return 0;
    }

private:
    int mRedirectCountdown = 0;
};
