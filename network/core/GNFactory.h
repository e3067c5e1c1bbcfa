#pragma once

// The factory of the network layer's components. Every creation operation
// returns an object the caller owns and deletes through its interface.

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

    // HTMLMailer: the e-mail sender; mode 1 sends over TLS only. Factories
    // without one throw GNException 10111147.
    virtual GNSendEmailImp* NewSendEmail(int mode);

    // LDAP, DNS and ping. A factory without them throws GNException 10111001.
    virtual GNLdapConnectionImp* NewLdapConnection();
    virtual GNDNSImp* NewDNS();
    virtual GNPingImp* NewPing();

    // HTTP, upload, multipart form and connection test
    virtual GNHTTPImp* NewHTTP(bool withUpload, int mode) = 0;
    virtual GNMultipartFormImp* NewMultipartForm() = 0;
    virtual PNLinuxHTTPConnectionTestImp* NewHTTPConnectionTest() = 0;
};
