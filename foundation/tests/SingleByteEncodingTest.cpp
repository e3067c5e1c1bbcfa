// ASCII, the table-driven single-byte encodings and the conversion into them
// with its glyph-name fallback.

#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/core/GTable.h"
#include "support/EncodingTestSupport.h"

using namespace encoding_test;

namespace
{
using Getter = std::function<GEncoding*()>;

// Pairs a label for failure messages with a deferred look-up. The constants below are built during
// static initialization, before a fixture runs, so they hold a function and the instance is
// fetched only when a test calls it.
struct Named
{
    const char* label;
    Getter get;
};

const Named kASCII{"ASCII", [] { return static_cast<GEncoding*>(GASCIIEncoding::GetInstance()); }};
const Named kMacRoman{"MacRoman", [] { return static_cast<GEncoding*>(GMacRomanEncoding::GetInstance()); }};
const Named kWinAnsi{"WinAnsi", [] { return static_cast<GEncoding*>(GWinAnsiEncoding::GetInstance()); }};
const Named kPDFDoc{"PDFDoc", [] { return static_cast<GEncoding*>(GPDFDocEncoding::GetInstance()); }};
const Named kStandard{"Standard", [] { return static_cast<GEncoding*>(GStandardEncoding::GetInstance()); }};
const Named kMacExpert{"MacExpert",
                       [] { return static_cast<GEncoding*>(GMacExpertEncoding::GetInstance()); }};

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class SingleByteEncodingTest : public BuiltInEncodingsTest
{
};

// A code table of the test's own, for the fallback through glyph names.
class TestEncoding : public GSimpleEncoding
{
public:
    // Each code stands for one situation in ConvertFrom: 0x41 has both a name and a character,
    // 0x01 to 0x03 have only a name, and 0x04 has only a character. Among the names, "Euro" is
    // known to WinAnsi and "nosuchglyph" is not.
    TestEncoding() : GSimpleEncoding(GBuffer("TestEncoding"))
    {
        DefineCode(0x41, GBuffer("A"), static_cast<unsigned short>(0x0041));
        DefineCode(0x01, GBuffer("Delta")); // a name without a character
        DefineCode(0x02, GBuffer("Euro"));
        DefineCode(0x03, GBuffer("nosuchglyph"));
        DefineCode(0x04, static_cast<unsigned short>(0x00E9)); // a character without a name
    }
};

// Status 1 means that every byte had a character, 2 that at least one was replaced by the
// substitution character, '@' (0x0040) here. The output keeps one unit per byte either way:
// WinAnsi 0x41 0x00 gives 0x0041 0x0040 with status 2. Empty input counts as complete.
TEST_F(SingleByteEncodingTest, ToUnicode)
{
    struct Case
    {
        const Named& encoding;
        std::vector<unsigned char> in;
        std::vector<unsigned short> units;
        int status;
    };
    // A byte that WinAnsi fills with a bullet, such as 0x81 or 0x7F, is a real mapping and keeps
    // status 1. Several bytes may share a character: WinAnsi 0xA0 reads as U+0020 and 0xAD as
    // U+002D, so going to Unicode and back does not restore them. Control bytes differ by
    // encoding: 0x01 passes in MacRoman but is substituted in ASCII.
    const Case cases[] = {
        {kASCII, {0x41, 0x80}, {0x0041, 0x0040}, 2},
        {kASCII, {0x80}, {0x0040}, 2},
        {kASCII, {0x01}, {0x0040}, 2},
        {kASCII, {0x09, 0x0A, 0x0D, 0x7F}, {0x0009, 0x000A, 0x000D, 0x007F}, 1},
        {kASCII, {}, {}, 1},
        {kWinAnsi, {0x81, 0x95, 0x7F}, {0x2022, 0x2022, 0x2022}, 1},
        {kWinAnsi, {0x80, 0xA0, 0xAD, 0x9F}, {0x20AC, 0x0020, 0x002D, 0x0178}, 1},
        {kWinAnsi, {0x41, 0x00}, {0x0041, 0x0040}, 2},
        {kWinAnsi, {0x1B}, {0x0040}, 2},
        {kWinAnsi, {0x09, 0x0A, 0x0D}, {0x0009, 0x000A, 0x000D}, 1},
        {kMacRoman, {0xDB, 0xCA, 0x80, 0x01}, {0x00A4, 0x0020, 0x00C4, 0x0001}, 1},
        {kMacRoman, {0xB0}, {0x0040}, 2},
        {kMacRoman, {0xF0, 0x41}, {0x0040, 0x0041}, 2},
        {kPDFDoc, {0x18, 0xA0, 0x93}, {0x02D8, 0x20AC, 0xFB01}, 1},
        {kPDFDoc, {0xAD}, {0x0040}, 2},
        {kPDFDoc, {0x9F, 0x7F}, {0x0040, 0x0040}, 2},
        {kStandard, {0x27, 0x60, 0x41, 0xAE}, {0x2019, 0x2018, 0x0041, 0xFB01}, 1},
        {kStandard, {0x80}, {0x0040}, 2},
        {kMacExpert, {0xBE, 0x20}, {0xF7E6, 0x0020}, 1},
    };
    for (const Case& c : cases)
    {
        // The old content must be replaced, which matters most in the empty row, where the result
        // is an empty buffer rather than "stale".
        GBuffer out("stale");
        const int status = c.encoding.get()->ToUnicode(Bytes(c.in), GUnicodeEncoding::GetInstance(), out);
        EXPECT_EQ(status, c.status) << c.encoding.label << " " << ::testing::PrintToString(c.in);
        EXPECT_EQ(UnitsOf(out), c.units) << c.encoding.label << " " << ::testing::PrintToString(c.in);
    }
}

// Checks the opposite direction, one byte per 16-bit unit. Where several bytes carry a character,
// one fixed byte is chosen: U+2022 gives 0x95, not 0x81 or 0x7F.
TEST_F(SingleByteEncodingTest, FromUTF16)
{
    struct Case
    {
        const Named& encoding;
        std::vector<unsigned short> in;
        std::vector<unsigned char> out;
        int status;
    };
    // U+00A0 and U+00AD are substituted although WinAnsi has bytes 0xA0 and 0xAD, because those
    // bytes carry U+0020 and U+002D. A surrogate pair is not joined: 0xD83D 0xDE00 yields two '@',
    // one for each unit.
    const Case cases[] = {
        {kWinAnsi, {0x2022, 0x20AC, 0x0020, 0x002D}, {0x95, 0x80, 0x20, 0x2D}, 1},
        {kWinAnsi, {0x00A0}, {'@'}, 2},
        {kWinAnsi, {0x00AD}, {'@'}, 2},
        {kWinAnsi, {0xD83D, 0xDE00}, {'@', '@'}, 2},
        {kMacRoman, {0x00A4, 0x0020, 0x0001}, {0xDB, 0x20, 0x01}, 1},
        {kMacRoman, {0x20AC}, {'@'}, 2},
        {kMacRoman, {0x2260}, {'@'}, 2},
        {kPDFDoc, {0x02D8, 0x20AC}, {0x18, 0xA0}, 1},
        {kStandard, {0x2019, 0x0041}, {0x27, 0x41}, 1},
        {kStandard, {0x00E9}, {'@'}, 2},
        {kWinAnsi, {}, {}, 1},
    };
    for (const Case& c : cases)
    {
        // The getters return the common base, while FromUnicode is called on GCustomEncoding. The
        // assertion stops the test before a failed cast is dereferenced.
        auto* custom = dynamic_cast<GCustomEncoding*>(c.encoding.get());
        ASSERT_NE(custom, nullptr);
        GBuffer out("stale");
        const int status = custom->FromUnicode(Units(c.in), out);
        EXPECT_EQ(status, c.status) << c.encoding.label << " " << ::testing::PrintToString(c.in);
        EXPECT_EQ(BytesOf(out), c.out) << c.encoding.label << " " << ::testing::PrintToString(c.in);
    }
}

// Input is read as pairs of bytes, low byte first. A lone 0x41 forms no unit and gives an empty
// output; in 0x41 0x00 0x42 the first pair becomes 'A' and the last byte is dropped without a
// substitute. Both report 2, so a caller can't take the result for complete.
TEST_F(SingleByteEncodingTest, AStrayByteIsNotAFullConversion)
{
    GBuffer out;
    EXPECT_EQ(GWinAnsiEncoding::GetInstance()->FromUnicode(Bytes({0x41}), out), 2);
    EXPECT_EQ(out.GetLength(), 0);
    EXPECT_EQ(GWinAnsiEncoding::GetInstance()->FromUnicode(Bytes({0x41, 0x00, 0x42}), out), 2);
    EXPECT_EQ(BytesOf(out), (std::vector<unsigned char>{0x41}));
}

TEST_F(SingleByteEncodingTest, SubstitutionCharacterIsProcessWide)
{
    // The character is shared by all encodings, so it is saved here and put back at the end;
    // otherwise later tests that expect '@' would fail. The checks in between are EXPECT, which do
    // not leave the test early and skip the restore.
    const char saved = GEncoding::GetSubstitutionChar();
    GEncoding::SetSubstitutionChar('?');
    GBuffer out;
    EXPECT_EQ(GWinAnsiEncoding::GetInstance()->FromUnicode(Units({0x00A0}), out), 2);
    EXPECT_EQ(BytesOf(out), (std::vector<unsigned char>{'?'}));
    EXPECT_EQ(GMacRomanEncoding::GetInstance()->ToUnicode(Bytes({0xB0}), nullptr, out), 2);
    EXPECT_EQ(UnitsOf(out), (std::vector<unsigned short>{'?'}));
    // Widened as a signed byte.
    GEncoding::SetSubstitutionChar(static_cast<char>(0xBF));
    // As a signed byte 0xBF is -65, which becomes 0xFFBF in 16 bits; an unsigned widening would
    // give 0x00BF.
    EXPECT_EQ(GASCIIEncoding::GetInstance()->ToUnicode(Bytes({0x80}), nullptr, out), 2);
    EXPECT_EQ(UnitsOf(out), (std::vector<unsigned short>{0xFFBF}));
    GEncoding::SetSubstitutionChar(saved);
}

// Checks names in both directions. The two are not inverses: in WinAnsi both 0x81 and 0x95 are
// named "bullet", but "bullet" leads back to 0x95 only.
TEST_F(SingleByteEncodingTest, GlyphNamesAndReverseLookUps)
{
    struct Case
    {
        const Named& encoding;
        unsigned char byte;
        const char* name; // null: none
    };
    const Case names[] = {
        {kWinAnsi, 0x81, "bullet"}, {kWinAnsi, 0x95, "bullet"},      {kWinAnsi, 0xA0, "space"},
        {kWinAnsi, 0x0A, nullptr},  {kMacRoman, 0xB0, nullptr},      {kMacRoman, 0xCA, "space"},
        {kMacRoman, 0x01, nullptr}, {kStandard, 0x27, "quoteright"}, {kStandard, 0x60, "quoteleft"},
        {kPDFDoc, 0x18, "breve"},   {kMacExpert, 0xBE, "AEsmall"},   {kASCII, 0x41, "A"},
        {kASCII, 0x80, nullptr},    {kASCII, 0x20, "space"},
    };
    for (const Case& c : names)
    {
        // A failed look-up must also empty the name, so the preset text would show up in the
        // comparison if it were left alone.
        GBuffer name("stale");
        const bool found = c.encoding.get()->GetGlyphName(GCharCode(c.byte), name);
        EXPECT_EQ(found, c.name != nullptr) << c.encoding.label << " " << int(c.byte);
        EXPECT_EQ(String(name), c.name ? c.name : "") << c.encoding.label << " " << int(c.byte);
    }
    // Only 1-byte codes have names in a byte encoding.
    GBuffer name;
    // The unsigned short argument makes a 2-byte code. Its value 0x41 would have a name as a
    // single byte, so the look-up depends on the code's length as well as its value.
    EXPECT_FALSE(
        GWinAnsiEncoding::GetInstance()->GetGlyphName(GCharCode(static_cast<unsigned short>(0x41)), name));
    EXPECT_FALSE(
        GASCIIEncoding::GetInstance()->GetGlyphName(GCharCode(static_cast<unsigned short>(0x41)), name));

    struct Reverse
    {
        const Named& encoding;
        const char* name;
        int byte; // -1: none
    };
    // A name shared by several bytes gives one fixed code: "space" gives 0x20 in WinAnsi although
    // 0xA0 has that name too. ASCII also resolves the "uni0041" form to 0x41. "Euro" is a usable
    // name elsewhere but has no ASCII byte, so it counts as not found.
    const Reverse codes[] = {
        {kWinAnsi, "space", 0x20},  {kWinAnsi, "hyphen", 0x2D},  {kWinAnsi, "bullet", 0x95},
        {kMacRoman, "space", 0x20}, {kMacRoman, "notequal", -1}, {kStandard, "fi", 0xAE},
        {kPDFDoc, "Euro", 0xA0},    {kASCII, "A", 0x41},         {kASCII, "Euro", -1},
        {kASCII, "uni0041", 0x41},  {kASCII, "nosuchname", -1},  {kMacExpert, "AEsmall", 0xBE},
    };
    for (const Reverse& c : codes)
    {
        // The code starts as a valid 1-byte value so that a miss has to reset it: length 0, not
        // the value, is what tells a caller that nothing was found.
        GCharCode code(static_cast<unsigned char>(0x7E));
        c.encoding.get()->GetCharCode(GBuffer(c.name), code);
        if (c.byte < 0)
        {
            EXPECT_EQ(code.GetLength(), 0) << c.encoding.label << " " << c.name;
        }
        else
        {
            EXPECT_EQ(code.GetLength(), 1) << c.encoding.label << " " << c.name;
            EXPECT_EQ(code.GetByte(), static_cast<unsigned int>(c.byte)) << c.encoding.label << " " << c.name;
        }
    }
}

TEST_F(SingleByteEncodingTest, WinAnsiFillsItsFreeCodesWithBullets)
{
    GWinAnsiEncoding* winAnsi = GWinAnsiEncoding::GetInstance();
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // never end.
    for (int b = 33; b < 256; ++b)
        EXPECT_TRUE(winAnsi->IsCodeDefined(static_cast<unsigned char>(b))) << b;
    EXPECT_TRUE(winAnsi->IsCodeDefined(0x0A)); // a character without a name
    EXPECT_FALSE(winAnsi->IsCodeDefined(0x1B));
}

// IsValid asks whether each byte has a character, so WinAnsi 0x81 passes through its bullet and an
// empty buffer passes too. Splitting into codes makes no such test.
TEST_F(SingleByteEncodingTest, ValidityAndCharCodes)
{
    EXPECT_TRUE(GASCIIEncoding::GetInstance()->IsValid(Bytes({0x09, 0x0A, 0x0D, 0x41})));
    EXPECT_FALSE(GASCIIEncoding::GetInstance()->IsValid(Bytes({0x41, 0x01})));
    EXPECT_FALSE(GASCIIEncoding::GetInstance()->IsValid(Bytes({0x80})));
    EXPECT_TRUE(GASCIIEncoding::GetInstance()->IsValid(GBuffer()));
    EXPECT_TRUE(GWinAnsiEncoding::GetInstance()->IsValid(Bytes({0x80, 0x81, 0xFF})));
    EXPECT_FALSE(GWinAnsiEncoding::GetInstance()->IsValid(Bytes({0x41, 0x00})));
    EXPECT_FALSE(GMacRomanEncoding::GetInstance()->IsValid(Bytes({0xF0})));

    for (GEncoding* e : {static_cast<GEncoding*>(GASCIIEncoding::GetInstance()),
                         static_cast<GEncoding*>(GMacRomanEncoding::GetInstance())})
    {
        // Both encodings split the input into one code per byte and return true, even for 0x80,
        // which ASCII can't convert. The table is reused for the empty input to show that the
        // earlier three codes are cleared.
        GTable<GCharCode> codes;
        EXPECT_TRUE(e->GetCharCodes(Bytes({0x41, 0x80, 0x00}), codes));
        ASSERT_EQ(codes.GetCount(), 3);
        EXPECT_EQ(CodeBytes(codes[0]), (std::vector<unsigned char>{0x41}));
        EXPECT_EQ(CodeBytes(codes[1]), (std::vector<unsigned char>{0x80}));
        EXPECT_EQ(CodeBytes(codes[2]), (std::vector<unsigned char>{0x00}));
        EXPECT_TRUE(e->GetCharCodes(GBuffer(), codes));
        EXPECT_EQ(codes.GetCount(), 0);
    }
}

TEST_F(SingleByteEncodingTest, NamesAndInstances)
{
    EXPECT_EQ(String(GASCIIEncoding::GetInstance()->GetName()), "ASCIIEncoding");
    EXPECT_EQ(String(GMacRomanEncoding::GetInstance()->GetName()), "MacRomanEncoding");
    EXPECT_EQ(String(GWinAnsiEncoding::GetInstance()->GetName()), "WinAnsiEncoding");
    EXPECT_EQ(String(GPDFDocEncoding::GetInstance()->GetName()), "PDFDocEncoding");
    EXPECT_EQ(String(GStandardEncoding::GetInstance()->GetName()), "StandardEncoding");
    EXPECT_EQ(String(GMacExpertEncoding::GetInstance()->GetName()), "MacExpertEncoding");
    EXPECT_TRUE(GASCIIEncoding::GetInstance()->IsNamed(GBuffer("ASCIIEncoding")));
    EXPECT_FALSE(GASCIIEncoding::GetInstance()->IsNamed(GBuffer("asciiEncoding")));

    // The setter keeps its own reference.
    auto* mine = new GMacRomanEncoding;
    // A new object starts with a count of 0, so this reference makes it 1 and SetInstance makes it
    // 2. The test's own reference keeps the object alive once the original instance is put back.
    mine->AddRef();
    GMacRomanEncoding* installed = GMacRomanEncoding::GetInstance();
    // SetInstance gives up the reference to the instance it replaces. Without this extra one the
    // installed object's count would fall to 0 during the swap, and it could not be put back
    // afterwards.
    installed->AddRef();
    GMacRomanEncoding::SetInstance(mine);
    EXPECT_EQ(mine->GetRefCount(), 2);
    EXPECT_EQ(installed->GetRefCount(), 1);
    // Restores the shared instance before the test drops its references, so later tests find the
    // original MacRoman encoding.
    GMacRomanEncoding::SetInstance(installed);
    EXPECT_EQ(mine->GetRefCount(), 1);
    installed->Release();
    mine->Release();
}

// ConvertFrom goes by character first and falls back to glyph names for what has no byte in the
// target. Source byte 0x02 has no character, but its name "Euro" leads to WinAnsi 0x80, so the
// whole conversion counts as complete with status 1. If a name does not help, the substituted
// direct result stays with status 2.
TEST_F(SingleByteEncodingTest, ConvertFromWithGlyphNameFallback)
{
    struct Case
    {
        const char* label;
        std::function<GEncoding*()> source;
        std::function<GCustomEncoding*()> target;
        GBuffer in;
        std::vector<unsigned char> out;
        int status;
    };
    // The lambdas below hold this bare pointer without a reference of their own, so the Release at
    // the end has to come after their last use.
    TestEncoding* test = new TestEncoding;
    test->AddRef();
    auto unicode = [] { return static_cast<GEncoding*>(GUnicodeEncoding::GetInstance()); };
    auto ascii = [] { return static_cast<GEncoding*>(GASCIIEncoding::GetInstance()); };
    auto testSource = [test] { return static_cast<GEncoding*>(test); };
    auto winAnsi = [] { return static_cast<GCustomEncoding*>(GWinAnsiEncoding::GetInstance()); };
    auto macRoman = [] { return static_cast<GCustomEncoding*>(GMacRomanEncoding::GetInstance()); };
    auto testTarget = [test] { return static_cast<GCustomEncoding*>(test); };

    // The last row shows how the fallback is given up as a whole. Bytes 0x06 0x22 are U+2206,
    // which a row above converts to 0x01 by name; with the stray 0x41 behind them the result is
    // the direct one, a single '@'.
    const Case cases[] = {
        {"direct", unicode, winAnsi, Units({0x0041, 0x20AC}), {0x41, 0x80}, 1},
        {"empty", unicode, winAnsi, GBuffer(), {}, 1},
        // No byte of MacRoman carries U+2260 or its name: the direct result stays.
        {"no such glyph", unicode, macRoman, Units({0x0041, 0x2260}), {0x41, '@'}, 2},
        // U+2206 has no byte in the target, but its name "Delta" has one.
        {"by name from UTF-16", unicode, testTarget, Units({0x2206, 0x0041}), {0x01, 0x41}, 1},
        // A byte without a character in the source, whose name the target knows.
        {"by name from bytes", testSource, winAnsi, Bytes({0x41, 0x02}), {0x41, 0x80}, 1},
        // A name the target does not know: the substituted text, not nothing.
        {"unknown name", testSource, winAnsi, Bytes({0x41, 0x03}), {0x41, '@'}, 2},
        {"no character, no name", ascii, winAnsi, Bytes({0x41, 0x80}), {0x41, '@'}, 2},
        {"same character, no name", testSource, winAnsi, Bytes({0x04}), {0xE9}, 1},
        {"ASCII to MacRoman", ascii, macRoman, Bytes({0x48, 0x69}), {0x48, 0x69}, 1},
        // A stray byte of UTF-16 cannot be carried over by name.
        {"odd UTF-16", unicode, testTarget, Bytes({0x06, 0x22, 0x41}), {'@'}, 2},
    };
    for (const Case& c : cases)
    {
        GBuffer out("stale");
        const int status = c.target()->ConvertFrom(c.in, c.source(), out);
        EXPECT_EQ(status, c.status) << c.label;
        EXPECT_EQ(BytesOf(out), c.out) << c.label;
    }
    // A byte with a name but no character: substituted, yet still named.
    GBuffer utf16;
    EXPECT_EQ(test->ToUnicode(Bytes({0x01}), nullptr, utf16), 2);
    EXPECT_EQ(UnitsOf(utf16), (std::vector<unsigned short>{0x0040}));
    GBuffer name;
    EXPECT_TRUE(test->GetGlyphName(GCharCode(static_cast<unsigned char>(0x01)), name));
    EXPECT_EQ(String(name), "Delta");
    // Byte 0x04 is the opposite case: it has no name, yet the table above converts it to 0xE9
    // through its character alone.
    EXPECT_FALSE(test->GetGlyphName(GCharCode(static_cast<unsigned char>(0x04)), name));
    test->Release();
}

// ASCII 0x41 0x80 first becomes 0x0041 0x0040 with a substitution. The '@' is an ordinary
// character for the second step, which would call itself complete, so the loss in the first step
// must be carried into the final status. Via Unicode into a byte encoding that gives 3; ToUTF8
// gives 2.
TEST_F(SingleByteEncodingTest, TwoStepConversionsNeverReadAsComplete)
{
    // ASCII byte 0x80 has no character: every conversion of it is partial.
    GBuffer in = Bytes({0x41, 0x80});
    GBuffer out;
    GASCIIEncoding* ascii = GASCIIEncoding::GetInstance();
    EXPECT_EQ(ascii->ToMacRoman(in, GMacRomanEncoding::GetInstance(), out), 3);
    EXPECT_EQ(BytesOf(out), (std::vector<unsigned char>{0x41, '@'}));
    EXPECT_EQ(ascii->ToWinAnsi(in, GWinAnsiEncoding::GetInstance(), out), 3);
    EXPECT_EQ(ascii->ToPDFDoc(in, GPDFDocEncoding::GetInstance(), out), 3);
    EXPECT_NE(GWinAnsiEncoding::GetInstance()->ConvertFrom(in, ascii, out), 1);
    EXPECT_NE(GUnicodeEncoding::GetInstance()->ConvertFrom(in, ascii, out), 1);
    EXPECT_EQ(GUnicodeEncoding::GetInstance()->ConvertFrom(Bytes({0x41}), ascii, out), 1);
    EXPECT_EQ(ascii->ToUTF8(in, nullptr, out), 2);
    EXPECT_EQ(String(out), "A@");
    EXPECT_EQ(ascii->ToUTF8(Bytes({0x41}), nullptr, out), 1);
}

TEST_F(SingleByteEncodingTest, ManyThreadsShareTheEncodings)
{
    // The encodings are read-only after construction; readers on several
    // threads must see the same results as one reader.
    std::vector<unsigned char> all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<unsigned char>(b));
    const GBuffer input = Bytes(all);
    GBuffer expected;
    // The reference results are computed on this thread before the workers start, and are only
    // read from then on.
    GWinAnsiEncoding::GetInstance()->ToUnicode(input, nullptr, expected);
    GBuffer expectedBack;
    GWinAnsiEncoding::GetInstance()->FromUnicode(expected, expectedBack);

    // Each worker writes only its own element, so the counters need no lock. They are plain ints
    // because neighbouring elements of a vector<bool> may share a byte.
    std::vector<int> failures(4, 0);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop changes it while the threads run. Everything
    // else is captured by reference, which holds because all threads are joined before these
    // locals go away.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                GBuffer name;
                GCharCode code;
                for (int round = 0; round < 200; ++round)
                {
                    // These buffers are new in each round, while name and code are reused, so
                    // every look-up must replace what the previous one left.
                    GBuffer utf16, back;
                    GWinAnsiEncoding::GetInstance()->ToUnicode(input, nullptr, utf16);
                    GWinAnsiEncoding::GetInstance()->FromUnicode(utf16, back);
                    failures[t] += !(utf16 == expected) || !(back == expectedBack);
                    GWinAnsiEncoding::GetInstance()->GetGlyphName(GCharCode(static_cast<unsigned char>(0x95)),
                                                                  name);
                    failures[t] += String(name) != "bullet";
                    GWinAnsiEncoding::GetInstance()->GetCharCode(GBuffer("Euro"), code);
                    failures[t] += code.GetByte() != 0x80;
                    // The suffix after the dot is ignored and the parts f and i are joined into
                    // the ligature U+FB01.
                    GUnicodeEncoding::GetInstance()->GetCharCode(GBuffer("f_i.liga"), code);
                    failures[t] += code.GetValue() != 0xFB01;
                    GUnicodeEncoding::GetInstance()->GetGlyphName(
                        GCharCode(static_cast<unsigned short>(0x2206)), name);
                    failures[t] += String(name) != "Delta";
                }
            });
    // Joining first makes the workers' writes visible, so the counters can be read below without
    // further synchronization.
    for (std::thread& t : threads)
        t.join();
    for (int f : failures)
        EXPECT_EQ(f, 0);
}
} // namespace
