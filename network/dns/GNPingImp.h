#pragma once

// A ping of the network layer.

#include "foundation/core/GBuffer.h"

class GNPingImp
{
public:
    virtual ~GNPingImp() = default;

    // true when the host answered one echo request; timeoutSeconds 0 takes
    // the kit's default, packetSize is clamped by the kit. Never throws: a
    // refused host, a missing reply or a missing right to send gives false.
    virtual bool Ping(const GBuffer& host, int timeoutSeconds, int packetSize) = 0;
};
