#pragma once

// The machine's IPv4 addresses as the system reports them. An address is a
// number whose most significant byte is the first part of the dotted form
// (127.0.0.1 is 0x7F000001).

#include "foundation/core/GTable.h"

#include <cstdint>

class GNNetworkConfigurationImp
{
public:
    virtual ~GNNetworkConfigurationImp() = default;

    // The address that names this machine to others; 0 when none is up.
    virtual bool GetPrimaryAddress(uint32_t& outAddress) = 0;
    // Every IPv4 address of an interface that is up, in the system's order.
    virtual bool GetAddresses(GTable<uint32_t>& outAddresses) = 0;
    virtual bool IsLocalAddress(uint32_t address) = 0;
};
