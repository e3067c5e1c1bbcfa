#include "network/core/GNIPWorksFactory.h"

#include "network/binding/GNKitBinding.h"
#include "network/udp/GNIPWorksUDPClientImp.h"
#include "network/udp/GNIPWorksUDPServerImp.h"

// OAuth 2 and WebSocket
#include "network/oauth/GNIPWorksOAuth2Imp.h"
#include "network/websocket/GNIPWorksWSClientImp.h"
#include "network/websocket/GNIPWorksWSServerImp.h"

GNFactory::~GNFactory() = default;

GNIPWorksFactory::GNIPWorksFactory(const GPathName& libraryFolder) : mLibraryFolder(libraryFolder) {}

GNIPWorksFactory::~GNIPWorksFactory()
{
    if (mKitLoaded)
        GNUnloadKitLibrary();
}

void GNIPWorksFactory::LoadKit()
{
    if (mKitLoaded)
        return;
    GNLoadKitLibrary(mLibraryFolder);
    mKitLoaded = true;
}

GNUDPClientImp* GNIPWorksFactory::NewUDPClient(GNUDPClient* owner, int localPort, const GBuffer& remoteHost,
                                               int remotePort, GNUDPClientCallbacks* callbacks)
{
    LoadKit();
    return new GNIPWorksUDPClientImp(owner, localPort, remoteHost, remotePort, callbacks);
}

GNUDPServerImp* GNIPWorksFactory::NewUDPServer(GNUDPServerCallbacks* callbacks)
{
    LoadKit();
    return new GNIPWorksUDPServerImp(callbacks);
}

// OAuth 2 and WebSocket
std::unique_ptr<GNOAuth2Imp> GNIPWorksFactory::NewOAuth2(const GString& authorizationEndpoint,
                                                         const GString& tokenEndpoint,
                                                         const GString& clientId,
                                                         const std::optional<GString>& clientSecret)
{
    LoadKit();
    return std::make_unique<GNIPWorksOAuth2Imp>(authorizationEndpoint, tokenEndpoint, clientId,
                                                clientSecret.has_value(), clientSecret.value_or(GString()));
}

GNWSClientImp* GNIPWorksFactory::NewWSClient(int mode)
{
    LoadKit();
    return new GNIPWorksWSClientImp(mode);
}

GNWSServerImp* GNIPWorksFactory::NewWSServer(int mode)
{
    LoadKit();
    return new GNIPWorksWSServerImp(mode);
}
