// The kit's shared Base64 and setting reader.

#include "network/kit/common/KitBase64.h"
#include "network/kit/common/KitSetting.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(KitBase64Test, StandardAndURLFormsOfTheRFCVectors)
{
    const struct
    {
        std::string mBytes;
        std::string mStandard;
        std::string mURL;
    } kCases[] = {{"", "", ""},
                  {"f", "Zg==", "Zg"},
                  {"fo", "Zm8=", "Zm8"},
                  {"foo", "Zm9v", "Zm9v"},
                  {"foob", "Zm9vYg==", "Zm9vYg"},
                  {"fooba", "Zm9vYmE=", "Zm9vYmE"},
                  {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
                  {"\xfb\xff\xbf", "+/+/", "-_-_"}};
    for (const auto& c : kCases)
    {
        EXPECT_EQ(gnkit::Base64(c.mBytes), c.mStandard) << c.mBytes;
        EXPECT_EQ(gnkit::Base64URL(reinterpret_cast<const unsigned char*>(c.mBytes.data()), c.mBytes.size()),
                  c.mURL)
            << c.mBytes;
    }
}

TEST(KitSettingTest, SplitsAtTheFirstEqualsAndMatchesNamesInAnyCase)
{
    const gnkit::KitSetting setting("SelectWaitMillis=a=b");
    ASSERT_TRUE(setting.HasValue());
    EXPECT_TRUE(setting.Is("selectwaitmillis"));
    EXPECT_FALSE(setting.Is("SelectWait"));
    EXPECT_EQ(setting.Name(), "SelectWaitMillis");
    EXPECT_EQ(setting.Value(), "a=b");

    EXPECT_TRUE(gnkit::KitSetting("Name=").HasValue());
    EXPECT_FALSE(gnkit::KitSetting("Name").HasValue());
    EXPECT_FALSE(gnkit::KitSetting(static_cast<const char*>(nullptr)).HasValue());
}

TEST(KitSettingTest, NumbersAreDigitsOnlyAndBounded)
{
    const struct
    {
        const char* mText;
        bool mValid;
        long long mValue;
    } kCases[] = {
        {"0", true, 0},   {"10000", true, 10000}, {"10001", false, 0}, {"", false, 0},
        {"-1", false, 0}, {"1x", false, 0},       {" 1", false, 0},    {"0000000000000000001", false, 0}};
    for (const auto& c : kCases)
    {
        long long value = -7;
        EXPECT_EQ(gnkit::ParseSettingNumber(c.mText, 10000, value), c.mValid) << c.mText;
        EXPECT_EQ(value, c.mValid ? c.mValue : -7) << c.mText;
    }
}
} // namespace
