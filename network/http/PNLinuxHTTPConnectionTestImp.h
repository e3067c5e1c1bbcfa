#pragma once

// A reachability test of a URL: one GET, and whether it got connected.

#include "foundation/text/GString.h"

class PNLinuxHTTPConnectionTestImp
{
public:
    virtual ~PNLinuxHTTPConnectionTestImp();

    // The kit's result of the request (0 for success); throws nothing of its own.
    virtual int TestConnection(const GString& url) = 0;
    virtual bool IsConnected() = 0;
};
