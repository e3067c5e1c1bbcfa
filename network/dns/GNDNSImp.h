#pragma once

// A DNS query of the network layer: the first IPv4 address of a name.

#include "foundation/core/GBuffer.h"

class GNDNSImp
{
public:
    virtual ~GNDNSImp() = default;

    // The first A record as dotted text. Throws GNException: the mapped kit
    // failure, or 10111222 when the name has no A record.
    virtual GBuffer Query(const GBuffer& name) = 0;
};
