#pragma once

#include "network/udp/GNUDPMessage.h"

// Answers the envelopes that reach a UDP server, on its thread.
class GNUDPServerCallbacks
{
public:
    virtual ~GNUDPServerCallbacks() = default;
    // True sends the reply to the request's sender.
    virtual bool HandleReply(const GNUDPMessage& request, GNUDPMessage& reply) = 0;
};
