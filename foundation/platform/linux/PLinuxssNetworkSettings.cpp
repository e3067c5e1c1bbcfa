#include "foundation/platform/linux/PLinuxssNetworkSettings.h"

#include <cctype>
#include <cstdlib>

#include "foundation/platform/linux/PLinuxPlatform.h"
#include "foundation/platform/unix/PUNIXTrim.h"

namespace
{
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

const char* FirstSet(const char* a, const char* b)
{
    const char* value = std::getenv(a);
    if ((value == nullptr || *value == 0) && b != nullptr)
        value = std::getenv(b);
    return value;
}

// "scheme://userinfo@host:port/path" -> "host:port" (brackets kept).
std::string Authority(const std::string& text)
{
    std::string rest = text;
    size_t scheme = rest.find("://");
    if (scheme != std::string::npos)
        rest = rest.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    size_t at = rest.rfind('@');
    if (at != std::string::npos)
        rest = rest.substr(at + 1);
    return rest;
}

// Splits "host:port" or "[v6]:port".
void SplitHostPort(const std::string& authority, std::string& host, std::string& port)
{
    host.clear();
    port.clear();
    if (!authority.empty() && authority[0] == '[')
    {
        size_t close = authority.find(']');
        if (close == std::string::npos)
            return;
        host = authority.substr(1, close - 1);
        if (close + 1 < authority.size() && authority[close + 1] == ':')
            port = authority.substr(close + 2);
        return;
    }
    size_t colon = authority.rfind(':');
    if (colon == std::string::npos)
    {
        host = authority;
        return;
    }
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
}
} // namespace

namespace PLinuxssNetworkSettings
{
std::string GetProcessorArchitecture()
{
    std::string machine = PLinuxPlatform::GetMachineArchitecture();
    return machine.empty() ? std::string("unknown") : machine;
}

std::string GetOSVersion()
{
    return PLinuxPlatform::GetOSVersionTextUTF8();
}

bool ParseProxyAddress(const std::string& value, std::string& host, uint32_t& port)
{
    host.clear();
    port = 0;
    std::string portText;
    SplitHostPort(Authority(PUNIXTrim(value)), host, portText);
    if (host.empty())
        return false;
    if (!portText.empty() && portText.size() <= 5 &&
        portText.find_first_not_of("0123456789") == std::string::npos)
    {
        unsigned long number = std::strtoul(portText.c_str(), nullptr, 10);
        if (number <= 65535)
            port = static_cast<uint32_t>(number);
    }
    return true;
}

void ReadProxySettings(const char* httpProxy, const char* httpsProxy, std::string& autoConfigURL,
                       std::string& host, uint32_t& port)
{
    autoConfigURL.clear();
    host.clear();
    port = 0;
    for (const char* value : {httpProxy, httpsProxy})
    {
        if (value != nullptr && *value != 0 && ParseProxyAddress(value, host, port))
            return;
    }
}

void GetSystemProxy(std::string& autoConfigURL, std::string& host, uint32_t& port)
{
    // Upper-case HTTP_PROXY is not read: programs started as CGI scripts get
    // it from a request header.
    ReadProxySettings(std::getenv("http_proxy"), FirstSet("https_proxy", "HTTPS_PROXY"), autoConfigURL, host,
                      port);
}

std::vector<GssProxyEntry> GetSystemProxies()
{
    GssProxyEntry entry;
    GetSystemProxy(entry.mAutoConfigURL, entry.mHost, entry.mPort);
    std::vector<GssProxyEntry> entries;
    if (!entry.mAutoConfigURL.empty() || !entry.mHost.empty())
        entries.push_back(entry);
    return entries;
}

std::string GetURLHost(const std::string& url)
{
    std::string host, port;
    SplitHostPort(Authority(PUNIXTrim(url)), host, port);
    return Lower(host);
}

bool IsExempt(const std::string& host, const std::string& noProxy)
{
    if (host.empty())
        return false;
    std::string lowerHost = Lower(host);
    size_t start = 0;
    while (start <= noProxy.size())
    {
        size_t comma = noProxy.find(',', start);
        std::string entry = Lower(
            PUNIXTrim(noProxy.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        start = comma == std::string::npos ? noProxy.size() + 1 : comma + 1;
        if (entry == "*")
            return true;
        while (!entry.empty() && entry[0] == '.')
            entry.erase(0, 1);
        if (entry.empty())
            continue;
        if (lowerHost == entry)
            return true;
        if (lowerHost.size() > entry.size() &&
            lowerHost.compare(lowerHost.size() - entry.size(), entry.size(), entry) == 0 &&
            lowerHost[lowerHost.size() - entry.size() - 1] == '.')
            return true;
    }
    return false;
}

void GetProxy(const std::string& targetURL, bool& useProxy, std::string& host, uint32_t& port)
{
    useProxy = false;
    host.clear();
    port = 0;
    std::string autoConfigURL;
    GetSystemProxy(autoConfigURL, host, port);
    const char* noProxy = FirstSet("no_proxy", "NO_PROXY");
    if (!host.empty() && noProxy != nullptr && IsExempt(GetURLHost(targetURL), noProxy))
    {
        host.clear();
        port = 0;
    }
    useProxy = !host.empty();
}

void GetProxyFromScript(const std::string&, const std::string&, std::string&, uint32_t&)
{
    // Running code fetched from the network is not something this program
    // does: nothing is read, so nothing changes.
}
} // namespace PLinuxssNetworkSettings
