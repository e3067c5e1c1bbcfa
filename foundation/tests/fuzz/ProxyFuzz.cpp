// Proxy settings from the environment, as any text: the input holds a proxy
// value, a target address and a no_proxy list, separated by zero bytes. A
// proxy address parsed must print and parse back to the same host and port,
// and a host is always exempted by a list naming it or "*".
#include "foundation/platform/linux/PLinuxssNetworkSettings.h"
#include "foundation/tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using fuzz::Check;

namespace
{

// Host names and addresses that a proxy variable can carry plainly.
bool IsPlainHost(const std::string& host)
{
    if (host.empty())
        return false;
    for (const char c : host)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
              c == '-' || c == ':' || c == '_'))
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace PLinuxssNetworkSettings;
    if (size > 4096)
        return 0;
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0 && parts.size() < 3)
            parts.emplace_back();
        else
            parts.back() += static_cast<char>(data[i]);
    }
    parts.resize(3);
    const std::string& value = parts[0];
    const std::string& target = parts[1];
    const std::string& noProxy = parts[2];

    std::string host;
    uint32_t port = 7;
    if (ParseProxyAddress(value, host, port))
    {
        Check(!host.empty());
        Check(port <= 65535);
        if (IsPlainHost(host))
        {
            const bool bracketed = host.find(':') != std::string::npos;
            std::string printed = bracketed ? "[" + host + "]" : host;
            if (port != 0)
                printed += ":" + std::to_string(port);
            std::string hostAgain;
            uint32_t portAgain = 1;
            Check(ParseProxyAddress("http://" + printed + "/", hostAgain, portAgain));
            Check(hostAgain == host && portAgain == port);
        }
    }
    else
    {
        Check(host.empty() && port == 0);
    }

    std::string autoConfigURL = "x";
    ReadProxySettings(value.c_str(), noProxy.c_str(), autoConfigURL, host, port);
    Check(autoConfigURL.empty());

    const std::string urlHost = GetURLHost(target);
    (void)IsExempt(urlHost, noProxy);
    if (!urlHost.empty())
    {
        Check(IsExempt(urlHost, "*"));
        if (IsPlainHost(urlHost) && urlHost[0] != '.')
            Check(IsExempt(urlHost, urlHost));
    }
    return 0;
}
