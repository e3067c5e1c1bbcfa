/*
 * Checks the conversions between std::string and the foundation's buffers, texts and paths.
 * Buffers and paths keep their bytes exactly, even when a name is not UTF-8, while texts pass
 * through a named encoding that may substitute characters. The readable form escapes stray bytes
 * instead, and log lines and exception texts rely on it.
 */
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "foundation/errors/GCustomException.h"
#include "foundation/files/GPathName.h"
#include "foundation/prefs/GStringManager.h"
#include "foundation/system/GDumpInserters.h"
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
    // The length is given because building from the literal alone would stop at the zero byte.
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
    // A lone C3 begins a two-byte sequence that is never completed, so the conversion reports 4.
    EXPECT_EQ(broken.GetBytes(out, GUnicodeEncoding::GetInstance()), 4);

    GString assigned("old");
    // Byte 80 is the euro sign in the Windows code page, U+20AC; the old content is replaced.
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
    // An unknown number yields an empty string, not an exception.
    EXPECT_EQ(GetStdString(-987654), std::string());
    // The literal is split before the e, which is a hex digit and would otherwise be read as part
    // of the escape.
    GStringManager::GetOrCreateTable(GString("Neutral"))
        ->Add(-987653,
              GString::FromUTF8("Stra\xC3\x9F"
                                "e"),
              nullptr);
    EXPECT_EQ(GetStdString(-987653), std::string("Stra\xC3\x9F"
                                                 "e"));
}

TEST(GStdStringBridgeTest, PathsGoBothWays)
{
    const GPathName path = ToGPathName("/tmp/a/../Stra\xC3\x9F"
                                       "e/x.txt");
    // The step a/.. is collapsed when the path is built, so the way back gives the shortened form,
    // not the original text.
    EXPECT_EQ(path.GetNativeBytes(), "/tmp/Stra\xC3\x9F"
                                     "e/x.txt");
    EXPECT_EQ(ToStdString(path), "/tmp/Stra\xC3\x9F"
                                 "e/x.txt");
    EXPECT_EQ(ToGPathName(ToStdString(path)), path);
    // A name that is not UTF-8 keeps its bytes both ways.
    const std::string broken = "/tmp/bad\xFF\xC3name";
    EXPECT_EQ(ToStdString(ToGPathName(broken)), broken);
    EXPECT_EQ(ToStdString(GPathName()), std::string());
    EXPECT_TRUE(ToGPathName(std::string()).IsEmpty());
}

TEST(GStdStringBridgeTest, ReadableTextsKeepWhatFollowsABrokenName)
{
    const GPathName path = ToGPathName("/tmp/bad\xFF\xC3name");
    GString text = GString("Cannot open ") + path.GetString() + GString(" now");
    // Each stray byte is written as a visible escape and conversion goes on, so the closing word
    // is kept. C3 is escaped too, since the n after it cannot complete a sequence.
    EXPECT_EQ(ToReadableUTF8(text), "Cannot open /tmp/bad\\xFF\\xC3name now");
    // Texts that convert stay as they are.
    EXPECT_EQ(ToReadableUTF8(GString::FromUTF8("Stra\xC3\x9F"
                                               "e")),
              "Stra\xC3\x9F"
              "e");
    EXPECT_EQ(ToReadableUTF8(GString()), std::string());
    // A lone surrogate that is not a stray byte becomes U+FFFD.
    EXPECT_EQ(ToReadableUTF8(GString(Units({'a', 0xD800, 'b'}), GUnicodeEncoding::GetInstance())),
              "a\xEF\xBF\xBD"
              "b");

    // Log lines and thrown texts go through the same conversion.
    std::ostringstream line;
    // Messages about a file that cannot be opened are where broken names turn up, so the inserter
    // and the exception must not cut the text at the first bad byte.
    line << text;
    EXPECT_EQ(line.str(), "Cannot open /tmp/bad\\xFF\\xC3name now");
    const GCustomException error(40074, text);
    EXPECT_EQ(error.GetText(), "Cannot open /tmp/bad\\xFF\\xC3name now");
}
} // namespace
