#include <string>

#include <gtest/gtest.h>

#include "foundation/prefs/GStringManager.h"
#include "foundation/text/GStdStringBridge.h"
#include "foundation/text/GString.h"
#include "support/TextTestSupport.h"

using texttest::Bytes;
using texttest::Units;

namespace
{
TEST(GStdStringBridgeTest, Bytes)
{
    EXPECT_EQ(ToStdString(GBuffer()), std::string());
    EXPECT_EQ(ToGBuffer(std::string()).GetLength(), 0);
    std::string withZero("a\0b", 3);
    EXPECT_EQ(ToGBuffer(withZero), Bytes({'a', 0, 'b'}));
    EXPECT_EQ(ToStdString(Bytes({'a', 0, 'b'})), withZero);
}

TEST(GStdStringBridgeTest, Texts)
{
    // Bytes are kept as they are, valid or not; they fail only when converted.
    GString broken = ToGString(std::string("\xC3"), GUTF8Encoding::GetInstance());
    EXPECT_EQ(broken.GetBuffer(), Bytes({0xC3}));
    EXPECT_EQ(broken.GetEncoding(), GUTF8Encoding::GetInstance());
    GBuffer out;
    EXPECT_EQ(broken.GetBytes(out, GUnicodeEncoding::GetInstance()), 4);

    GString assigned("old");
    AssignFromStdString("\x80", GWinAnsiEncoding::GetInstance(), assigned);
    EXPECT_EQ(assigned, GString::FromUTF8("\xE2\x82\xAC"));

    EXPECT_EQ(ToStdString(GString(), GUTF8Encoding::GetInstance()), std::string());
    EXPECT_EQ(
        ToStdString(GString(Units({0x20AC}), GUnicodeEncoding::GetInstance()), GUTF8Encoding::GetInstance()),
        std::string("\xE2\x82\xAC"));
    // Substitutions pass unnoticed.
    EXPECT_EQ(ToStdString(GString::FromUTF8("\xC3\xA9"), GASCIIEncoding::GetInstance()), std::string("@"));
}
TEST(GStdStringBridgeTest, LocalisedStringsInUTF8)
{
    // 40300 is in the foundation's built-in English table.
    EXPECT_EQ(GetStdString(40300), std::string("Invalid regular expression"));
    EXPECT_EQ(GetStdString(-987654), std::string());
    GStringManager::GetOrCreateTable(GString("Neutral"))
        ->Add(-987653,
              GString::FromUTF8("Stra\xC3\x9F"
                                "e"),
              nullptr);
    EXPECT_EQ(GetStdString(-987653), std::string("Stra\xC3\x9F"
                                                 "e"));
}
} // namespace
