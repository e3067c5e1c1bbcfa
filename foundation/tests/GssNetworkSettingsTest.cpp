// Proxies from the environment, the architecture and the OS version text.

#include <string>

#include <gtest/gtest.h>

#include "foundation/platform/linux/PLinuxPlatform.h"
#include "foundation/platform/linux/PLinuxssNetworkSettings.h"
#include "foundation/system/GssNetworkSettings.h"
#include "support/EnvironmentScope.h"

namespace
{
struct ProxyVariables
{
    const char* mHttp;
    const char* mHttps;
    const char* mNoProxy;
};

class ScopedProxies
{
public:
    explicit ScopedProxies(const ProxyVariables& v)
        : mHttp("http_proxy", v.mHttp), mHttps("https_proxy", v.mHttps), mHttpsUpper("HTTPS_PROXY", nullptr),
          mNoProxy("no_proxy", v.mNoProxy), mNoProxyUpper("NO_PROXY", nullptr)
    {
    }

private:
    EnvironmentScope mHttp, mHttps, mHttpsUpper, mNoProxy, mNoProxyUpper;
};
} // namespace

TEST(GssNetworkSettingsTest, ProxyAddressesSplitIntoHostAndPort)
{
    struct Case
    {
        const char* mValue;
        bool mOk;
        const char* mHost;
        uint32_t mPort;
    };
    const Case cases[] = {
        {"http://proxy.example:8080", true, "proxy.example", 8080},
        {"http://proxy.example:8080/", true, "proxy.example", 8080},
        {"http://user:secret@proxy.example:3128/", true, "proxy.example", 3128},
        {"proxy.example:3128", true, "proxy.example", 3128},
        {"proxy.example", true, "proxy.example", 0},
        {"http://proxy.example:70000", true, "proxy.example", 0},
        {"http://proxy.example:65535", true, "proxy.example", 65535},
        {"http://proxy.example:80x", true, "proxy.example", 0},
        {"http://[::1]:8080", true, "::1", 8080},
        {"  http://spaced:81  ", true, "spaced", 81},
        {"http://", false, "", 0},
        {"", false, "", 0},
    };
    for (const Case& c : cases)
    {
        std::string host = "stale";
        uint32_t port = 99;
        EXPECT_EQ(PLinuxssNetworkSettings::ParseProxyAddress(c.mValue, host, port), c.mOk) << c.mValue;
        EXPECT_EQ(host, c.mHost) << c.mValue;
        EXPECT_EQ(port, c.mPort) << c.mValue;
    }
}

TEST(GssNetworkSettingsTest, SystemProxyPrefersHttpThenHttps)
{
    struct Case
    {
        ProxyVariables mVariables;
        const char* mHost;
        uint32_t mPort;
        size_t mEntries;
    };
    const Case cases[] = {
        {{"http://web:8080", "http://secure:8443", nullptr}, "web", 8080, 1},
        {{nullptr, "http://secure:8443", nullptr}, "secure", 8443, 1},
        {{"", "http://secure:8443", nullptr}, "secure", 8443, 1},
        {{"http://noport", nullptr, nullptr}, "noport", 0, 1},
        {{"http://big:70000", nullptr, nullptr}, "big", 0, 1},
        {{nullptr, nullptr, nullptr}, "", 0, 0},
    };
    for (const Case& c : cases)
    {
        ScopedProxies proxies(c.mVariables);
        std::string autoConfig = "stale", host = "stale";
        uint32_t port = 99;
        GssNetworkSettings::GetSystemProxy(autoConfig, host, port);
        EXPECT_EQ(autoConfig, "");
        EXPECT_EQ(host, c.mHost);
        EXPECT_EQ(port, c.mPort);
        std::vector<GssProxyEntry> entries = GssNetworkSettings::GetSystemProxies();
        ASSERT_EQ(entries.size(), c.mEntries);
        if (!entries.empty())
        {
            EXPECT_EQ(entries[0].mHost, c.mHost);
            EXPECT_EQ(entries[0].mPort, c.mPort);
            EXPECT_EQ(entries[0].mAutoConfigURL, "");
        }
    }
}

TEST(GssNetworkSettingsTest, ProxyForAddressHonoursNoProxy)
{
    struct Case
    {
        ProxyVariables mVariables;
        const char* mURL;
        bool mUse;
        const char* mHost;
    };
    const Case cases[] = {
        {{"http://web:8080", nullptr, nullptr}, "https://www.example.com/help", true, "web"},
        {{"http://web:8080", nullptr, "localhost,.example.com"}, "https://www.example.com/help", false, ""},
        {{"http://web:8080", nullptr, "example.com"}, "https://EXAMPLE.com:8443/", false, ""},
        {{"http://web:8080", nullptr, "example.com"}, "https://notexample.com/", true, "web"},
        {{"http://web:8080", nullptr, "*"}, "http://anything/", false, ""},
        {{"http://web:8080", nullptr, " , 10.0.0.1 "}, "http://user@10.0.0.1:99/x", false, ""},
        {{"http://web:8080", nullptr, "::1"}, "http://[::1]:80/", false, ""},
        {{nullptr, nullptr, nullptr}, "http://www.example.com/", false, ""},
    };
    for (const Case& c : cases)
    {
        ScopedProxies proxies(c.mVariables);
        bool use = !c.mUse;
        std::string host = "stale";
        uint32_t port = 99;
        GssNetworkSettings::GetProxy(c.mURL, use, host, port);
        EXPECT_EQ(use, c.mUse) << c.mURL;
        EXPECT_EQ(host, c.mHost) << c.mURL;
        EXPECT_EQ(port, c.mUse ? 8080u : 0u) << c.mURL;
    }
}

TEST(GssNetworkSettingsTest, AutoConfigurationScriptsAreNeverRun)
{
    std::string host = "kept";
    uint32_t port = 42;
    GssNetworkSettings::GetProxyFromScript("http://www.example.com/", "http://wpad/wpad.dat", host, port);
    EXPECT_EQ(host, "kept");
    EXPECT_EQ(port, 42u);
}

TEST(GssNetworkSettingsTest, ArchitectureAndVersionAreLinuxFacts)
{
    EXPECT_EQ(GssNetworkSettings::GetProcessorArchitecture(), PLinuxPlatform::GetMachineArchitecture());
    std::string version = GssNetworkSettings::GetOSVersion();
    EXPECT_FALSE(version.empty());
    std::string pretty = PLinuxPlatform::ReadPrettyName("/etc/os-release");
    if (!pretty.empty())
    {
        EXPECT_EQ(version, pretty);
    }
}
