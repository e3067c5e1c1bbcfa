#pragma once

// The factory over the component kit. The kit is loaded on the first
// creation, not when the factory is made; a failed load is tried again by
// the next creation. The factory unloads the kit it loaded, so no component
// may outlive it.

#include "foundation/files/GPathName.h"
#include "network/core/GNFactory.h"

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

    bool IsKitLoaded() const { return mKitLoaded; }

private:
    // Throws GNException 10111146 when the kit cannot be loaded.
    void LoadKit();

    GPathName mLibraryFolder;
    bool mKitLoaded = false;
};
