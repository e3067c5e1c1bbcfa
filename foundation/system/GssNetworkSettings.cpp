/*
 * Forwards each call unchanged to the function of the same name in PLinuxssNetworkSettings, which
 * keeps the platform header out of the callers' sight.
 */
#include "foundation/system/GssNetworkSettings.h"

#include "foundation/platform/linux/PLinuxssNetworkSettings.h"

namespace GssNetworkSettings
{
std::string GetProcessorArchitecture()
{
    return PLinuxssNetworkSettings::GetProcessorArchitecture();
}

std::string GetOSVersion()
{
    return PLinuxssNetworkSettings::GetOSVersion();
}

// The outputs are handed on by reference and get no defaults here, so what they hold afterwards is
// up to the platform class.
void GetSystemProxy(std::string& autoConfigURL, std::string& host, uint32_t& port)
{
    PLinuxssNetworkSettings::GetSystemProxy(autoConfigURL, host, port);
}

std::vector<GssProxyEntry> GetSystemProxies()
{
    return PLinuxssNetworkSettings::GetSystemProxies();
}

void GetProxy(const std::string& targetURL, bool& useProxy, std::string& host, uint32_t& port)
{
    PLinuxssNetworkSettings::GetProxy(targetURL, useProxy, host, port);
}

void GetProxyFromScript(const std::string& targetURL, const std::string& autoConfigURL, std::string& host,
                        uint32_t& port)
{
    PLinuxssNetworkSettings::GetProxyFromScript(targetURL, autoConfigURL, host, port);
}
} // namespace GssNetworkSettings
