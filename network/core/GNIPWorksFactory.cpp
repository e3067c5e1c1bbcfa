/*
 * Creates the network components over the kit, loading the kit library when the first one is asked
 * for. Each NewXxx override calls LoadKit and then returns a new object that the caller owns. The
 * base class defaults, also defined here, throw for kinds a factory does not offer. One flag,
 * mKitLoaded, ties the load to the unload in the destructor.
 */
#include "network/core/GNIPWorksFactory.h"

#include "network/binding/GNKitBinding.h"
#include "network/errors/GNException.h"
#include "network/errors/GNMessageIDs.h"
// HTMLMailer
#include "network/mail/GNIPWorksHTMLMailerImp.h"
#include "network/mail/GNIPWorksSendEmailImp.h"
// LDAP, DNS and ping
#include "network/dns/GNIPWorksDNSImp.h"
#include "network/dns/GNIPWorksPingImp.h"
#include "network/ldap/GNIPWorksLdapConnectionImp.h"
#include "network/udp/GNIPWorksUDPClientImp.h"
#include "network/udp/GNIPWorksUDPServerImp.h"

GNFactory::~GNFactory() = default;

// LDAP, DNS and ping
GNLdapConnectionImp* GNFactory::NewLdapConnection()
{
    throw GNException(kGNMsgInternalNetworkError, GString("LDAP"));
}

GNDNSImp* GNFactory::NewDNS()
{
    throw GNException(kGNMsgInternalNetworkError, GString("DNS"));
}

GNPingImp* GNFactory::NewPing()
{
    throw GNException(kGNMsgInternalNetworkError, GString("Ping"));
}

GNIPWorksFactory::GNIPWorksFactory(const GPathName& libraryFolder) : mLibraryFolder(libraryFolder) {}

GNIPWorksFactory::~GNIPWorksFactory()
{
    // A factory that never created a component, or whose loads all failed, has nothing to unload.
    if (mKitLoaded)
        GNUnloadKitLibrary();
}

void GNIPWorksFactory::LoadKit()
{
    if (mKitLoaded)
        return;
    // The flag is set only after the load returns. If the load throws, the flag stays false, so
    // the next creation tries again and the destructor does not unload.
    GNLoadKitLibrary(mLibraryFolder);
    mKitLoaded = true;
}

GNUDPClientImp* GNIPWorksFactory::NewUDPClient(GNUDPClient* owner, int localPort, const GBuffer& remoteHost,
                                               int remotePort, GNUDPClientCallbacks* callbacks)
{
    // Loading comes before the object is made, because the component's constructor needs the kit;
    // a failed load leaves no half-made object behind.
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
    // The same number as kGNMsgKitOperationMissing.
    constexpr int kKitOperationMissing = 10111147;
    throw GNException(kKitOperationMissing);
}

GNSendEmailImp* GNIPWorksFactory::NewSendEmail(int mode)
{
    LoadKit();
    // Only mode 1 passes true to the mailer; any other mode, such as 0 or 2, passes false.
    return new GNIPWorksSendEmailImp<HTMLMailer>(new GNIPWorksHTMLMailerImp(mode == 1));
}

// LDAP, DNS and ping
GNLdapConnectionImp* GNIPWorksFactory::NewLdapConnection()
{
    LoadKit();
    return new GNIPWorksLdapConnectionImp();
}

GNDNSImp* GNIPWorksFactory::NewDNS()
{
    LoadKit();
    return new GNIPWorksDNSImp();
}

GNPingImp* GNIPWorksFactory::NewPing()
{
    LoadKit();
    return new GNIPWorksPingImp();
}
