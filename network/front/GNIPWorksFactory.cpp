/*
 * Every New method calls LoadKit first and constructs its product only after that call returns, so
 * no product is constructed without a loaded kit. One flag carries the load state from the first
 * creation to the destructor. The HTTP products are made by the functions of GNHTTPFactory.h; the
 * others are constructed here directly. The factory keeps no record of what it hands out: apart
 * from the OAuth product, which comes in a unique_ptr, the products are raw pointers from new.
 */
#include "network/front/GNIPWorksFactory.h"

#include "network/binding/GNKitBinding.h"
#include "network/errors/GNException.h"
#include "network/errors/GNMessageIDs.h"
// HTMLMailer
#include "network/mail/GNIPWorksHTMLMailerImp.h"
#include "network/mail/GNIPWorksSendEmailImp.h"
#include "network/mail/GNSendEmail.h"
// LDAP, DNS and ping
#include "network/dns/GNIPWorksDNSImp.h"
#include "network/dns/GNIPWorksPingImp.h"
#include "network/ldap/GNIPWorksLdapConnectionImp.h"
#include "network/udp/GNIPWorksUDPClientImp.h"
#include "network/udp/GNIPWorksUDPServerImp.h"
// HTTP, upload, multipart form and connection test
#include "network/front/GNHTTPFactory.h"

// OAuth 2 and WebSocket
#include "network/oauth/GNIPWorksOAuth2Imp.h"
#include "network/websocket/GNIPWorksWSClientImp.h"
#include "network/websocket/GNIPWorksWSServerImp.h"

GNIPWorksFactory::GNIPWorksFactory(const GPathName& libraryFolder) : mLibraryFolder(libraryFolder) {}

GNIPWorksFactory::~GNIPWorksFactory()
{
    // Only a load that succeeded is undone here; a factory that never created anything does not
    // touch the library.
    if (mKitLoaded)
        GNUnloadKitLibrary();
}

void GNIPWorksFactory::LoadKit()
{
    if (mKitLoaded)
        return;
    GNLoadKitLibrary(mLibraryFolder);
    // Reached only when the load did not throw. Set any earlier, the flag would make the
    // destructor unload a library that was never loaded.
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

GNSendEmailImp* GNIPWorksFactory::NewSendEmail(int mode)
{
    LoadKit();
    // The mode shrinks to a single yes or no: kModeTLSOnly gives true, every other value false.
    return new GNIPWorksSendEmailImp<HTMLMailer>(
        new GNIPWorksHTMLMailerImp(mode == GNSendEmail::kModeTLSOnly));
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

// OAuth 2 and WebSocket
std::unique_ptr<GNOAuth2Imp> GNIPWorksFactory::NewOAuth2(const GString& authorizationEndpoint,
                                                         const GString& tokenEndpoint,
                                                         const GString& clientId,
                                                         const std::optional<GString>& clientSecret)
{
    LoadKit();
    // An absent secret goes on as false with an empty string, so it stays distinct from a secret
    // that is present but empty, which goes on as true.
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

// HTTP, upload, multipart form and connection test

GNHTTPImp* GNIPWorksFactory::NewHTTP(bool withUpload, int mode)
{
    LoadKit();
    // withUpload selects the client variant: false builds it over the HTTP component alone, true
    // adds the upload component.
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
