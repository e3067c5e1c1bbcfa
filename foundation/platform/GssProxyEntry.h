#pragma once

#include <cstdint>
#include <string>

// One proxy named by the system settings. All texts are UTF-8.
struct GssProxyEntry
{
    // Address of a proxy auto-configuration script. Such scripts are never
    // fetched or run on this platform, so it stays empty here.
    std::string mAutoConfigURL;
    std::string mHost;
    uint32_t mPort = 0;
};
