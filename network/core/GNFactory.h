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
};
