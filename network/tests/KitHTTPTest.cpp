// The kit's HTTP component through its entry points, without a peer:
// configuration, what it reads back, and interrupts from another thread.

#include "network/kit/GNKit.h"

#include <string>

#include <gtest/gtest.h>

namespace
{
class KitHTTPTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(nullptr, mHandle); }
    void TearDown() override { EXPECT_EQ(kGNKitOK, GNKit_HTTP_Destroy(mHandle)); }

    int Config(const std::string& setting)
    {
        void* params[] = {const_cast<char*>(setting.c_str())};
        int lengths[] = {0};
        return GNKit_HTTP_Do(mHandle, GNKitHTTP::kConfig, 1, params, lengths, nullptr);
    }

    std::string Text(int property)
    {
        int length = 0;
        const char* text = static_cast<const char*>(GNKit_HTTP_Get(mHandle, property, 0, &length, nullptr));
        return text != nullptr ? std::string(text, static_cast<size_t>(length)) : std::string("(none)");
    }

    void* mHandle = GNKit_HTTP_Create(nullptr, nullptr, "", 0);
};
} // namespace

TEST_F(KitHTTPTest, Settings)
{
    const struct
    {
        const char* mSetting;
        int mResult;
    } cases[] = {
        {"UseIPv6=0", kGNKitOK},
        {"UseIPv6=2", kGNKitOK},
        {"UseIPv6=3", kGNKitErrorInvalidArgument},
        {"SSLEnabledProtocols=3072", kGNKitOK},  // TLS 1.2
        {"SSLEnabledProtocols=15360", kGNKitOK}, // TLS 1.2 and 1.3
        {"SSLEnabledProtocols=5", kGNKitErrorInvalidArgument},
        {"SSLEnabledProtocols=x", kGNKitErrorInvalidArgument},
        {"ChunkSize=-1", kGNKitErrorInvalidArgument},
        {"ChunkSize=4096", kGNKitOK},
        {"SelectWaitMillis=0", kGNKitOK},
        {"UsePlatformCertVerification=False", kGNKitOK},
        {"UsePlatformCertVerification=maybe", kGNKitErrorInvalidArgument},
        {"InterruptImmediately=False", kGNKitOK},
        {"SomethingElse=1", kGNKitOK},
        {"KeepAlive", kGNKitOK},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mSetting);
        EXPECT_EQ(c.mResult, Config(c.mSetting));
    }
    EXPECT_EQ(kGNKitOK, GNKit_HTTP_Do(mHandle, GNKitHTTP::kDoEvents, 0, nullptr, nullptr, nullptr));
}

TEST_F(KitHTTPTest, URLPartsWithoutCredentials)
{
    const char* url = "https://someone:hidden@example.test:8443/path?q=1";
    ASSERT_EQ(kGNKitOK, GNKit_HTTP_Set(mHandle, GNKitHTTP::kURL, 0, url, 0));
    EXPECT_EQ("https://example.test:8443/path?q=1", Text(GNKitHTTP::kURL));
    EXPECT_EQ("https", Text(GNKitHTTP::kURLScheme));
    EXPECT_EQ("example.test", Text(GNKitHTTP::kURLServer));
    EXPECT_EQ(8443,
              reinterpret_cast<intptr_t>(GNKit_HTTP_Get(mHandle, GNKitHTTP::kURLPort, 0, nullptr, nullptr)));
    ASSERT_EQ(kGNKitOK, GNKit_HTTP_Set(mHandle, GNKitHTTP::kPassword, 0, "secret", 0));
    ASSERT_EQ(kGNKitOK, GNKit_HTTP_Set(mHandle, GNKitHTTP::kAuthorization, 0, "Bearer token", 0));
    EXPECT_EQ("(none)", Text(GNKitHTTP::kPassword));
    EXPECT_EQ("(none)", Text(GNKitHTTP::kAuthorization));
}

TEST_F(KitHTTPTest, RequestsWithoutAUsableURL)
{
    void* params[] = {const_cast<char*>("")};
    int lengths[] = {0};
    EXPECT_EQ(GNKitHTTP::kErrorBadURL, GNKit_HTTP_Do(mHandle, GNKitHTTP::kGet, 1, params, lengths, nullptr));
    params[0] = const_cast<char*>("ftp://127.0.0.1/file");
    EXPECT_EQ(GNKitHTTP::kErrorBadURL, GNKit_HTTP_Do(mHandle, GNKitHTTP::kGet, 1, params, lengths, nullptr));
}

TEST_F(KitHTTPTest, InterruptLeavesTheLastErrorAlone)
{
    EXPECT_EQ(kGNKitErrorInvalidArgument, GNKit_HTTP_Set(mHandle, 9999, 0, nullptr, 0));
    EXPECT_EQ(kGNKitOK, GNKit_HTTP_Do(mHandle, GNKitHTTP::kInterrupt, 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(kGNKitErrorInvalidArgument, GNKit_HTTP_GetLastErrorCode(mHandle));
    EXPECT_EQ(kGNKitErrorBadHandle, GNKit_HTTP_Do(reinterpret_cast<void*>(12345678), GNKitHTTP::kInterrupt, 0,
                                                  nullptr, nullptr, nullptr));
}
