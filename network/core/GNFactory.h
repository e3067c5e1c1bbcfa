#pragma once

// The factory of the network layer's components. Every creation operation
// returns an object the caller owns and deletes through its interface.

#include "foundation/core/GBuffer.h"

class GNUDPClient;
class GNUDPClientCallbacks;
class GNUDPClientImp;
class GNUDPServerCallbacks;
class GNUDPServerImp;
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

    // HTTP, upload, multipart form and connection test
    virtual GNHTTPImp* NewHTTP(bool withUpload, int mode) = 0;
    virtual GNMultipartFormImp* NewMultipartForm() = 0;
    virtual PNLinuxHTTPConnectionTestImp* NewHTTPConnectionTest() = 0;
};
