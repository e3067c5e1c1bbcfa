#include <gtest/gtest.h>

#include "foundation/core/GCharCode.h"
#include "foundation/core/GTable.h"
#include "support/TextTestSupport.h"

using texttest::Bytes;
using texttest::Hex;
using texttest::Units;

namespace
{
GUTF8Encoding* UTF8()
{
    return GUTF8Encoding::GetInstance();
}

TEST(GUTF8EncodingTest, IsValid)
{
    struct Case
    {
        GBuffer bytes;
        bool valid;
    } cases[] = {
        {GBuffer(), true},
        {Bytes("plain"), true},
        {Bytes({0xC3, 0xA9}), true},              // é
        {Bytes({0xEF, 0xBB, 0xBF}), true},        // byte-order mark
        {Bytes({0xF0, 0x9F, 0x98, 0x80}), true},  // U+1F600
        {Bytes({0xC3, 0x28}), false},             // bad continuation
        {Bytes({0x41, 0x00, 0x42}), false},       // zero byte
        {Bytes({0xED, 0xA0, 0x80}), false},       // encoded surrogate
        {Bytes({0xF4, 0x90, 0x80, 0x80}), false}, // above U+10FFFF
        {Bytes({0xC0, 0xAF}), false},             // overlong
        {Bytes({0xE2, 0x82}), false},             // truncated
        {Bytes({0x80}), false},                   // lone continuation
    };
    for (const Case& c : cases)
        EXPECT_EQ(UTF8()->IsValid(c.bytes), c.valid) << Hex(c.bytes);
}

TEST(GUTF8EncodingTest, ToUnicode)
{
    struct Case
    {
        GBuffer in;
        GBuffer units;
        int status;
    } cases[] = {
        {GBuffer(), GBuffer(), 1},
        {Bytes("Ab"), Units({0x41, 0x62}), 1},
        {Bytes({0xF0, 0x9F, 0x98, 0x80}), Units({0xD83D, 0xDE00}), 1},
        {Bytes({0x41, 0x00}), Units({0x41, 0x00}), 2},
        {Bytes({0xEF, 0xBB, 0xBF, 0x41}), Units({0xFEFF, 0x41}), 1},
        {Bytes({0xE2, 0x82, 0xAC, 0xC3, 0xBC, 0x7A}), Units({0x20AC, 0xFC, 0x7A}), 1},
        {Bytes({0xC0, 0xAF}), GBuffer(), 4},
        {Bytes({0x41, 0xED, 0xA0, 0x80}), GBuffer(), 4},
        {Bytes({0x41, 0xE2, 0x82}), GBuffer(), 4},
        {Bytes({0xF8, 0x88, 0x80, 0x80, 0x80}), GBuffer(), 4},
    };
    for (const Case& c : cases)
    {
        GBuffer out = Bytes("junk");
        EXPECT_EQ(UTF8()->ToUnicode(c.in, GUnicodeEncoding::GetInstance(), out), c.status) << Hex(c.in);
        EXPECT_EQ(Hex(out), Hex(c.units)) << Hex(c.in);
    }
}

TEST(GUTF8EncodingTest, ConvertFromOtherEncodings)
{
    struct Case
    {
        GEncoding* source;
        GBuffer in;
        GBuffer out;
        int status;
    } cases[] = {
        {GUnicodeEncoding::GetInstance(), Units({0x48, 0xE9}), Bytes({0x48, 0xC3, 0xA9}), 1},
        {GUnicodeEncoding::GetInstance(), Units({0xD83D, 0xDE00}), Bytes({0xF0, 0x9F, 0x98, 0x80}), 1},
        // An unpaired surrogate cannot become UTF-8.
        {GUnicodeEncoding::GetInstance(), Units({0x41, 0xD800}), GBuffer(), 4},
        // A substituted character is never a complete conversion.
        {GASCIIEncoding::GetInstance(), Bytes({0x41, 0x80}), Bytes("A@"), 2},
        {GASCIIEncoding::GetInstance(), Bytes("abc"), Bytes("abc"), 1},
        {GWinAnsiEncoding::GetInstance(), Bytes({0x80}), Bytes({0xE2, 0x82, 0xAC}), 1},
        {GMacRomanEncoding::GetInstance(), Bytes({0x8A}), Bytes({0xC3, 0xA4}), 1},
        {GUnicodeEncoding::GetInstance(), GBuffer(), GBuffer(), 1},
    };
    for (const Case& c : cases)
    {
        GBuffer out;
        EXPECT_EQ(UTF8()->ConvertFrom(c.in, c.source, out), c.status) << Hex(c.in);
        EXPECT_EQ(Hex(out), Hex(c.out)) << Hex(c.in);
    }
}

TEST(GUTF8EncodingTest, ToUTF8IsACopy)
{
    GBuffer in = Bytes({0xC3, 0xA9});
    GBuffer out;
    EXPECT_EQ(UTF8()->ToUTF8(in, UTF8(), out), 1);
    EXPECT_EQ(out, in);
}

TEST(GUTF8EncodingTest, GetCharCodesHoldsEachCharactersBytes)
{
    GTable<GCharCode> codes;
    ASSERT_TRUE(UTF8()->GetCharCodes(Bytes({0xE2, 0x82, 0xAC, 0x41, 0xF0, 0x9F, 0x98, 0x80}), codes));
    ASSERT_EQ(codes.GetCount(), 3);
    EXPECT_EQ(codes[0].GetLength(), 3);
    EXPECT_EQ(codes[0].GetValue(), 0xE282ACu);
    EXPECT_EQ(codes[1].GetValue(), 0x41u);
    EXPECT_EQ(codes[2].GetValue(), 0xF09F9880u);

    EXPECT_TRUE(UTF8()->GetCharCodes(GBuffer(), codes));
    EXPECT_EQ(codes.GetCount(), 0);

    codes.Append(GCharCode(static_cast<unsigned char>(1)));
    EXPECT_FALSE(UTF8()->GetCharCodes(Bytes({0x41, 0xC3}), codes));
    EXPECT_EQ(codes.GetCount(), 0);
    // U+0000 is no complete character code.
    EXPECT_FALSE(UTF8()->GetCharCodes(Bytes({0x41, 0x00}), codes));
    EXPECT_EQ(codes.GetCount(), 0);
}

TEST(GUTF8EncodingTest, GlyphNames)
{
    GCharCode code;
    UTF8()->GetCharCode(GBuffer("Euro"), code);
    EXPECT_EQ(code.GetLength(), 3);
    EXPECT_EQ(code.GetValue(), 0xE282ACu);

    UTF8()->GetCharCode(GBuffer("no-such-glyph-name"), code);
    EXPECT_EQ(code.GetLength(), 0);

    GBuffer name;
    EXPECT_TRUE(UTF8()->GetGlyphName(GCharCode(0xE282ACu, 3), name));
    EXPECT_EQ(name, GBuffer("Euro"));
    EXPECT_TRUE(UTF8()->GetGlyphName(GCharCode(static_cast<unsigned char>('A')), name));
    EXPECT_EQ(name, GBuffer("A"));
    EXPECT_FALSE(UTF8()->GetGlyphName(GCharCode(0xC328u, 2), name));
    EXPECT_EQ(name.GetLength(), 0);
}

TEST(GUTF8EncodingTest, NameAndInstance)
{
    EXPECT_EQ(UTF8()->GetName(), GBuffer("UTF8Encoding"));
    EXPECT_TRUE(UTF8()->IsNamed(GBuffer("UTF8Encoding")));
    EXPECT_FALSE(UTF8()->IsNamed(GBuffer("utf8encoding")));
    EXPECT_EQ(GetEncodingByName(GBuffer("UTF8Encoding")), UTF8());
}
} // namespace
