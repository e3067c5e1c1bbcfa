#pragma once

#include "network/udp/GNUDPMessage.h"

// Receives the envelopes that reach a GNUDPClient, on its send thread.
class GNUDPClientCallbacks
{
public:
    virtual ~GNUDPClientCallbacks() = default;
    // True asks the client to stop.
    virtual bool HandleMessage(const GNUDPMessage& message) = 0;
};
