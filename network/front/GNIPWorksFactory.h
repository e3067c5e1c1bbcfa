#pragma once

// The factory over the component kit. The kit is loaded on the first
// creation, not when the factory is made; a failed load is tried again by
// the next creation. The factory unloads the kit it loaded, so no component
// may outlive it.

#include "foundation/files/GPathName.h"
#include "network/component/GNFactory.h"

// OAuth 2 and WebSocket
#include "foundation/text/GString.h"
#include <memory>
#include <optional>
class GNOAuth2Imp;
class GNWSClientImp;
class GNWSServerImp;

class GNIPWorksFactory : public GNFactory
{
public:
    explicit GNIPWorksFactory(const GPathName& libraryFolder);
    ~GNIPWorksFactory() override;
    GNIPWorksFactory(const GNIPWorksFactory&) = delete;
    GNIPWorksFactory& operator=(const GNIPWorksFactory&) = delete;

    GNUDPClientImp* NewUDPClient(GNUDPClient* owner, int localPort, const GBuffer& remoteHost, int remotePort,
                                 GNUDPClientCallbacks* callbacks) override;
    GNUDPServerImp* NewUDPServer(GNUDPServerCallbacks* callbacks) override;
    // HTMLMailer
    GNSendEmailImp* NewSendEmail(int mode) override;

    // LDAP, DNS and ping
    GNLdapConnectionImp* NewLdapConnection() override;
    GNDNSImp* NewDNS() override;
    GNPingImp* NewPing() override;

    // OAuth 2 and WebSocket: the mode of the WebSocket objects changes
    // nothing of their behaviour; peers are verified in every mode.
    std::unique_ptr<GNOAuth2Imp> NewOAuth2(const GString& authorizationEndpoint, const GString& tokenEndpoint,
                                           const GString& clientId,
                                           const std::optional<GString>& clientSecret);
    GNWSClientImp* NewWSClient(int mode);
    GNWSServerImp* NewWSServer(int mode);

    // HTTP, upload, multipart form and connection test
    GNHTTPImp* NewHTTP(bool withUpload, int mode) override;
    GNMultipartFormImp* NewMultipartForm() override;
    PNLinuxHTTPConnectionTestImp* NewHTTPConnectionTest() override;

    bool IsKitLoaded() const { return mKitLoaded; }

private:
    // Throws GNException kGNMsgKitLoadFailed when the kit cannot be loaded.
    void LoadKit();

    GPathName mLibraryFolder;
    bool mKitLoaded = false;
};
