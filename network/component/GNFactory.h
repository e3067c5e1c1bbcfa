#pragma once

// The factory of the network layer's components. Every creation operation
// returns an object the caller owns and deletes through its interface. The
// components reach the factory that the layer's start installs (GNFront)
// through GNGetFactory, so they never include the factory above them.

#include "foundation/core/GBuffer.h"

class GNUDPClient;
class GNUDPClientCallbacks;
class GNUDPClientImp;
class GNUDPServerCallbacks;
class GNUDPServerImp;
// HTMLMailer
class GNSendEmailImp;

// LDAP, DNS and ping
class GNLdapConnectionImp;
class GNDNSImp;
class GNPingImp;

// HTTP, upload, multipart form and connection test
class GNHTTPImp;
class GNMultipartFormImp;
class PNLinuxHTTPConnectionTestImp;

class GNFactory
{
public:
    virtual ~GNFactory();

    virtual GNUDPClientImp* NewUDPClient(GNUDPClient* owner, int localPort, const GBuffer& remoteHost,
                                         int remotePort, GNUDPClientCallbacks* callbacks) = 0;
    virtual GNUDPServerImp* NewUDPServer(GNUDPServerCallbacks* callbacks) = 0;

    // HTMLMailer: the e-mail sender in one of GNSendEmail's modes. Factories
    // without one throw GNException kGNMsgKitOperationMissing.
    virtual GNSendEmailImp* NewSendEmail(int mode);

    // LDAP, DNS and ping. A factory without them throws GNException
    // kGNMsgInternalNetworkError.
    virtual GNLdapConnectionImp* NewLdapConnection();
    virtual GNDNSImp* NewDNS();
    virtual GNPingImp* NewPing();

    // HTTP, upload, multipart form and connection test
    virtual GNHTTPImp* NewHTTP(bool withUpload, int mode) = 0;
    virtual GNMultipartFormImp* NewMultipartForm() = 0;
    virtual PNLinuxHTTPConnectionTestImp* NewHTTPConnectionTest() = 0;
};

// The installed factory; null before the layer starts and after it stops.
GNFactory* GNGetFactory();
// Deletes the installed factory and installs this one (owned; null: none).
void GNSetFactory(GNFactory* factory);
