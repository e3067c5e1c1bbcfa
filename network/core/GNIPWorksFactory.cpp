#include "network/core/GNIPWorksFactory.h"

#include "network/binding/GNKitBinding.h"
#include "network/udp/GNIPWorksUDPClientImp.h"
#include "network/udp/GNIPWorksUDPServerImp.h"
// HTTP, upload, multipart form and connection test
#include "network/http/GNHTTPFactory.h"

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

// HTTP, upload, multipart form and connection test

GNHTTPImp* GNIPWorksFactory::NewHTTP(bool withUpload, int mode)
{
    LoadKit();
    return GNNewIPWorksHTTP(withUpload, mode);
}

GNMultipartFormImp* GNIPWorksFactory::NewMultipartForm()
{
    LoadKit();
    return GNNewIPWorksMultipartForm();
}

PNLinuxHTTPConnectionTestImp* GNIPWorksFactory::NewHTTPConnectionTest()
{
    LoadKit();
    return GNNewIPWorksHTTPConnectionTest();
}
