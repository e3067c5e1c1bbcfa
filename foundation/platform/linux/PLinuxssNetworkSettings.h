#pragma once

// Network and operating-system facts of this platform. Proxies come from the
// environment (http_proxy, https_proxy and no_proxy, the conventions of
// command-line network tools); proxy auto-configuration scripts are never
// downloaded or run.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/platform/GssProxyEntry.h"

namespace PLinuxssNetworkSettings
{
// The machine architecture of uname ("x86_64", "aarch64"); "unknown" when
// the system does not tell.
std::string GetProcessorArchitecture();
// The operating system's PRETTY_NAME, for example
// "Debian GNU/Linux 12 (bookworm)".
std::string GetOSVersion();

// The first proxy named: http_proxy, else https_proxy (or HTTPS_PROXY). The
// auto-configuration URL is always empty; host empty and port 0 when no
// proxy is set.
void GetSystemProxy(std::string& autoConfigURL, std::string& host, uint32_t& port);
// The same from given variable values (null for an unset variable).
void ReadProxySettings(const char* httpProxy, const char* httpsProxy, std::string& autoConfigURL,
                       std::string& host, uint32_t& port);
// One entry when a proxy is set, else none.
std::vector<GssProxyEntry> GetSystemProxies();
// The system proxy for the URL, unless no_proxy (or NO_PROXY) exempts the
// URL's host; the flag tells whether a proxy is to be used.
void GetProxy(const std::string& targetURL, bool& useProxy, std::string& host, uint32_t& port);
// Proxy auto-configuration scripts are not run: host and port are left as
// they are.
void GetProxyFromScript(const std::string& targetURL, const std::string& autoConfigURL, std::string& host,
                        uint32_t& port);

// A proxy variable's value ("http://user:secret@proxy.example:8080/",
// "proxy.example:3128", "[::1]:8080") split into host and port. The port is
// 0 when missing or outside 0..65535. False when no host can be found.
bool ParseProxyAddress(const std::string& value, std::string& host, uint32_t& port);
// The host part of a URL, lower-cased, without brackets; "" when none.
std::string GetURLHost(const std::string& url);
// Whether a no_proxy list ("localhost,.example.com,10.0.0.1", "*") exempts
// the host: an entry equal to the host or a domain the host lies in.
bool IsExempt(const std::string& host, const std::string& noProxy);
} // namespace PLinuxssNetworkSettings
