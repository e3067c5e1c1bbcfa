#pragma once

// The processor architecture, the operating-system version and the HTTP
// proxy of the user's settings, as UTF-8 texts of the standard library.
// Stateless; any thread may call.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/platform/GssProxyEntry.h"

namespace GssNetworkSettings
{
std::string GetProcessorArchitecture();
std::string GetOSVersion();
void GetSystemProxy(std::string& autoConfigURL, std::string& host, uint32_t& port);
std::vector<GssProxyEntry> GetSystemProxies();
void GetProxy(const std::string& targetURL, bool& useProxy, std::string& host, uint32_t& port);
void GetProxyFromScript(const std::string& targetURL, const std::string& autoConfigURL, std::string& host,
                        uint32_t& port);
} // namespace GssNetworkSettings
