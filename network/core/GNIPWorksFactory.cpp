#include "network/core/GNIPWorksFactory.h"

#include "network/binding/GNKitBinding.h"
#include "network/errors/GNException.h"
#include "network/mail/GNIPWorksHTMLMailerImp.h"
#include "network/mail/GNIPWorksSendEmailImp.h"
#include "network/udp/GNIPWorksUDPClientImp.h"
#include "network/udp/GNIPWorksUDPServerImp.h"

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

// HTMLMailer
GNSendEmailImp* GNFactory::NewSendEmail(int /*mode*/)
{
    constexpr int kKitOperationMissing = 10111147;
    throw GNException(kKitOperationMissing);
}

GNSendEmailImp* GNIPWorksFactory::NewSendEmail(int mode)
{
    LoadKit();
    return new GNIPWorksSendEmailImp<HTMLMailer>(new GNIPWorksHTMLMailerImp(mode == 1));
}
