#pragma once

// The interface address list of the system (getifaddrs).

#include "server/net/GNNetworkConfigurationImp.h"

#include <string>
#include <vector>

class PNLinuxNetworkConfigBSDImp : public GNNetworkConfigurationImp
{
public:
    // One IPv4 address of an interface, as the selection sees it.
    struct Entry
    {
        std::string mInterface;
        uint32_t mAddress = 0;
        bool mUp = false;
        bool mLoopback = false;
        // The interface stands on hardware (a "device" link under
        // /sys/class/net), not on a bridge, tunnel or container link.
        bool mPhysical = false;
    };

    bool GetPrimaryAddress(uint32_t& outAddress) override;
    bool GetAddresses(GTable<uint32_t>& outAddresses) override;
    bool IsLocalAddress(uint32_t address) override;

    // The primary address among the entries: the first up address of a
    // physical interface other than loopback; else the first up address
    // that is neither 0 nor 127.0.0.1; else the first up address; else 0.
    static uint32_t SelectPrimary(const std::vector<Entry>& entries);

private:
    static bool ReadEntries(std::vector<Entry>& out);
};
