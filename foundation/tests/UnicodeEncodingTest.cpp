// UTF-16 conversions, glyph-name rules and compatibility decompositions.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/core/GHashTable.h"
#include "foundation/core/GTable.h"
#include "support/EncodingTestSupport.h"

using namespace encoding_test;

namespace
{
class UnicodeEncodingTest : public BuiltInEncodingsTest
{
protected:
    // Looks the installed instance up on each call. Where no encodings are installed it is null,
    // as the glyph table test further down asserts, so tests outside this fixture create their own
    // object.
    GUnicodeEncoding* Unicode() { return GUnicodeEncoding::GetInstance(); }
};

TEST_F(UnicodeEncodingTest, ToUTF8)
{
    struct Case
    {
        std::vector<unsigned char> in;
        std::string out;
        int status;
    };
    // In these rows status 1 goes with a complete conversion and 2 with output that is kept
    // although something was dropped or is doubtful. Status 4 goes with broken surrogates and
    // leaves the output empty, even when a good A follows. The bytes are low byte first: 3D D8 00
    // DE is the pair D83D DE00, which gives 10000 + (3D << 10) + 200 = 1F600 in hex, four bytes in
    // UTF-8.
    const Case cases[] = {
        {{}, "", 1},
        {{0x41, 0x00, 0xE9, 0x00}, "A\xC3\xA9", 1},
        {{0x41, 0x00, 0x42}, "A", 2}, // the odd last byte is dropped
        {{0x41}, "", 2},
        {{0x00, 0xD8}, "", 4},                   // unpaired high surrogate
        {{0x00, 0xDC, 0x41, 0x00}, "", 4},       // lone low surrogate
        {{0x00, 0x00}, std::string(1, '\0'), 2}, // a zero character
        {{0x3D, 0xD8, 0x00, 0xDE}, "\xF0\x9F\x98\x80", 1},
        {{0xAC, 0x20}, "\xE2\x82\xAC", 1},
    };
    for (const Case& c : cases)
    {
        // Starts with old content to show that a conversion replaces the output, also when it
        // fails.
        GBuffer out("stale");
        EXPECT_EQ(Unicode()->ToUTF8(Bytes(c.in), nullptr, out), c.status) << ::testing::PrintToString(c.in);
        EXPECT_EQ(String(out), c.out) << ::testing::PrintToString(c.in);
        // Validity is stricter than convertibility: a zero character is converted, yet the text
        // counts as invalid.
        EXPECT_EQ(Unicode()->IsValid(Bytes(c.in)), c.status == 1) << ::testing::PrintToString(c.in);
    }
}

TEST_F(UnicodeEncodingTest, OutOfUTF16IntoTheByteEncodings)
{
    enum Target
    {
        kASCII,
        kMacRoman,
        kWinAnsi,
        kPDFDoc
    };
    struct Case
    {
        Target target;
        std::vector<unsigned short> in;
        std::vector<unsigned char> out;
        int status;
    };
    // A character that the target lacks becomes '@' and turns the status to 2, but the conversion
    // goes on, so the output keeps one byte per unit. Control characters are decided per encoding:
    // 0x0001 passes into MacRoman, while 0x0005 is replaced in ASCII.
    const Case cases[] = {
        {kWinAnsi, {0x2022}, {0x95}, 1},
        {kWinAnsi, {0x20AC, 0x0178, 0x0020, 0x002D}, {0x80, 0x9F, 0x20, 0x2D}, 1},
        {kWinAnsi, {0x00A0}, {'@'}, 2},
        {kWinAnsi, {0x0000}, {'@'}, 2},
        {kWinAnsi, {0x0009, 0x000A, 0x000D}, {0x09, 0x0A, 0x0D}, 1},
        {kMacRoman, {0x0020, 0x00A4, 0x00C4, 0x0001}, {0x20, 0xDB, 0x80, 0x01}, 1},
        {kMacRoman, {0x20AC}, {'@'}, 2},
        {kMacRoman, {0x2022, 0xFB01}, {0xA5, 0xDE}, 1},
        {kPDFDoc, {0x02D8, 0x20AC, 0x2212}, {0x18, 0xA0, 0x8A}, 1},
        {kPDFDoc, {0x00AD}, {'@'}, 2},
        {kASCII, {0x0041, 0x007F, 0x0007}, {0x41, 0x7F, 0x07}, 1},
        {kASCII, {0x0005}, {'@'}, 2},
        {kASCII, {0x00E9}, {'@'}, 2},
        {kASCII, {}, {}, 1},
    };
    for (const Case& c : cases)
    {
        GBuffer out("stale");
        const GBuffer in = Units(c.in);
        int status = 0;
        switch (c.target)
        {
        case kASCII:
            status = Unicode()->ToASCII(in, GASCIIEncoding::GetInstance(), out);
            break;
        case kMacRoman:
            status = Unicode()->ToMacRoman(in, GMacRomanEncoding::GetInstance(), out);
            break;
        case kWinAnsi:
            status = Unicode()->ToWinAnsi(in, GWinAnsiEncoding::GetInstance(), out);
            break;
        case kPDFDoc:
            status = Unicode()->ToPDFDoc(in, GPDFDocEncoding::GetInstance(), out);
            break;
        }
        EXPECT_EQ(status, c.status) << c.target << " " << ::testing::PrintToString(c.in);
        EXPECT_EQ(BytesOf(out), c.out) << c.target << " " << ::testing::PrintToString(c.in);
    }
    // A stray last byte is dropped and reported.
    GBuffer out;
    // The target encoding may be null here: the result is the same kind of output, so this call
    // does not depend on that object.
    EXPECT_EQ(Unicode()->ToWinAnsi(Bytes({0x41, 0x00, 0x42}), nullptr, out), 2);
    EXPECT_EQ(BytesOf(out), (std::vector<unsigned char>{0x41}));
    EXPECT_EQ(Unicode()->ToASCII(Bytes({0x41}), nullptr, out), 2);
    EXPECT_EQ(out.GetLength(), 0);
}

TEST_F(UnicodeEncodingTest, ConversionsIntoUTF16)
{
    GBuffer out;
    const GBuffer in = Units({0x0041, 0xD800});
    // Copying UTF-16 to UTF-16 does no checking. The unpaired D800 passes with status 1, although
    // ToUTF8 rejects such text with 4.
    EXPECT_EQ(Unicode()->ToUnicode(in, Unicode(), out), 1);
    EXPECT_TRUE(out == in);
    EXPECT_EQ(Unicode()->ConvertFrom(Bytes({0x80}), GWinAnsiEncoding::GetInstance(), out), 1);
    EXPECT_EQ(UnitsOf(out), (std::vector<unsigned short>{0x20AC}));
    EXPECT_EQ(Unicode()->ToCustom(Units({0x20AC}), GWinAnsiEncoding::GetInstance(), out), 1);
    EXPECT_EQ(BytesOf(out), (std::vector<unsigned char>{0x80}));
}

TEST_F(UnicodeEncodingTest, CharCodes)
{
    GTable<GCharCode> codes;
    // Four units give three codes, since a surrogate pair forms one code of four bytes. The code
    // bytes stand high byte first, the reverse of the little-endian text.
    ASSERT_TRUE(Unicode()->GetCharCodes(Units({0x0041, 0xD83D, 0xDE00, 0x20AC}), codes));
    ASSERT_EQ(codes.GetCount(), 3);
    EXPECT_EQ(CodeBytes(codes[0]), (std::vector<unsigned char>{0x00, 0x41}));
    EXPECT_EQ(CodeBytes(codes[1]), (std::vector<unsigned char>{0xD8, 0x3D, 0xDE, 0x00}));
    EXPECT_EQ(CodeBytes(codes[2]), (std::vector<unsigned char>{0x20, 0xAC}));

    // Empty text is a success with no codes, and the three codes from the call before are cleared.
    EXPECT_TRUE(Unicode()->GetCharCodes(GBuffer(), codes));
    EXPECT_EQ(codes.GetCount(), 0);
    for (const std::vector<unsigned short>& bad :
         {std::vector<unsigned short>{0x0041, 0x0000}, std::vector<unsigned short>{0xD800, 0x0041},
          std::vector<unsigned short>{0xDC00}, std::vector<unsigned short>{0x0041, 0xD800}})
    {
        EXPECT_FALSE(Unicode()->GetCharCodes(Units(bad), codes)) << ::testing::PrintToString(bad);
        // Failure leaves no partial result: the valid 0x0041 ahead of a bad unit is discarded too.
        EXPECT_EQ(codes.GetCount(), 0);
    }
    // An odd length is an error here, whereas the conversions above drop the last byte and carry
    // on.
    EXPECT_FALSE(Unicode()->GetCharCodes(Bytes({0x41, 0x00, 0x42}), codes));
}

TEST_F(UnicodeEncodingTest, TextLengthStopsAtTheFirstZeroUnit)
{
    const unsigned short text[] = {0x0041, 0x0042, 0x0000, 0x0043, 0x0000};
    // The length is in bytes and leaves out the terminator: two units before the zero make 4.
    EXPECT_EQ(Unicode()->GetTextLength(reinterpret_cast<const char*>(text)), 4u);
    // 0x0100 contains one zero byte but is not a zero unit. A scan that stopped at the first zero
    // byte would never reach the expected 2.
    const unsigned short zeroHighByte[] = {0x0100, 0x0000};
    EXPECT_EQ(Unicode()->GetTextLength(reinterpret_cast<const char*>(zeroHighByte)), 2u);
    EXPECT_EQ(String(Unicode()->GetName()), "UnicodeEncoding");
}

TEST_F(UnicodeEncodingTest, GlyphNameRules)
{
    struct Case
    {
        const char* name;
        std::vector<unsigned char> code; // empty: no code
    };
    // A name with underscores is first tried with its parts joined: f_i is found as "fi" and gives
    // FB01. "Th" is no glyph name, so T_h gives the codes of T and h in a row. Empty parts are
    // ignored, but one unknown part voids the whole name. For u1F600 the value less 10000 is F600
    // in hex; its upper ten bits 3D and lower ten bits 200 give D83D and DE00.
    const Case cases[] = {
        {"A", {0x00, 0x41}},
        {"space", {0x00, 0x20}},
        {"zukatakana", {0x30, 0xBA}},
        {"uni20AC", {0x20, 0xAC}},
        {"uni20ac", {0x20, 0xAC}},
        {"u1F600", {0xD8, 0x3D, 0xDE, 0x00}},
        {"u10FFFF", {0xDB, 0xFF, 0xDF, 0xFF}},
        {"u0041", {0x00, 0x41}},
        {"uniD800", {}}, // a surrogate is no character
        {"uD800", {}},
        {"u110000", {}}, // beyond Unicode
        {"uniGGGG", {}}, // a 7-character "uni" name is read only as such
        {"uni41", {}},
        {"u12", {}},      // too short for a number name
        {"uni00410", {}}, // too long
        {"dalethatafpatah", {0x05, 0xD3, 0x05, 0xB2}},
        {"UPPER BLADE SCISSORS", {0x27, 0x01}},
        {"a1", {0x27, 0x01}},
        {"f_i", {0xFB, 0x01}}, // the joined name is a glyph name
        {"T_h", {0x00, 0x54, 0x00, 0x68}},
        {"uni0041_uni0042", {0x00, 0x41, 0x00, 0x42}},
        {"u1F600_A", {0xD8, 0x3D, 0xDE, 0x00, 0x00, 0x41}},
        {"_A__B_", {0x00, 0x41, 0x00, 0x42}},
        {"A_nosuchglyph", {}},
        {"_", {}},
        {"A.sc", {0x00, 0x41}},
        {"f_i.liga", {0xFB, 0x01}},
        {"T_h.alt", {0x00, 0x54, 0x00, 0x68}},
        {"uni0041.sc", {}}, // a suffix is taken off glyph-list names only
        {".notdef", {}},
        {"", {}},
        {"nosuchglyph", {}},
    };
    for (const Case& c : cases)
    {
        // Preset to a value that no row expects, so the rows without a code prove that a failed
        // lookup empties the argument.
        GCharCode code(static_cast<unsigned char>(0x7E));
        Unicode()->GetCharCode(GBuffer(c.name), code);
        EXPECT_EQ(CodeBytes(code), c.code) << c.name;
    }
}

TEST_F(UnicodeEncodingTest, GlyphNamesOfACode)
{
    struct Case
    {
        unsigned short unit;
        std::vector<std::string> names;
    };
    // Length alone does not set the order: "a161" comes after two longer names, and "a1" after
    // "UPPER BLADE SCISSORS". The order matters because GetGlyphName returns the first entry.
    const Case cases[] = {
        {0x2206, {"Delta", "increment"}},
        {0x00A0, {"nbspace", "nonbreakingspace"}},
        {0x2701, {"UPPER BLADE SCISSORS", "a1"}},
        {0x2192, {"arrowright", "RIGHTWARDS ARROW", "a161"}},
        {0x0041, {"A"}},
        {0x20AC, {"Euro", "euro"}}, // equal length: the first stays first
        {0x0000, {}},
        {0xE000, {}},
    };
    for (const Case& c : cases)
    {
        GTable<GBuffer> names;
        Unicode()->GetGlyphNames(GCharCode(c.unit), names);
        std::vector<std::string> got;
        for (int i = 0; i < names.GetCount(); ++i)
            got.push_back(String(names[i]));
        EXPECT_EQ(got, c.names) << std::hex << c.unit;

        GBuffer first("stale");
        // With no name to give, the call returns false and also empties the old buffer content.
        EXPECT_EQ(Unicode()->GetGlyphName(GCharCode(c.unit), first), !c.names.empty());
        EXPECT_EQ(String(first), c.names.empty() ? "" : c.names[0]);
    }
    // U+0020 prefers the shorter name.
    GBuffer name;
    ASSERT_TRUE(Unicode()->GetGlyphName(GCharCode(static_cast<unsigned short>(0x0020)), name));
    EXPECT_EQ(String(name), "space");

    // Packed two-unit codes and 1-byte codes have no names.
    GTable<GBuffer> names;
    // This is the code that "dalethatafpatah" maps to in the name rules above, so the mapping runs
    // one way only: the name finds the code, but the code does not find the name.
    Unicode()->GetGlyphNames(GCharCode(0x05D305B2u, 4), names);
    EXPECT_EQ(names.GetCount(), 0);
    Unicode()->GetGlyphNames(GCharCode(static_cast<unsigned char>(0x41)), names);
    EXPECT_EQ(names.GetCount(), 0);

    EXPECT_TRUE(GUnicodeEncoding::HasGlyphName(GBuffer("Euro")));
    EXPECT_TRUE(GUnicodeEncoding::HasGlyphName(GBuffer("a191")));
    // The lookup is case-sensitive; "Euro" and "euro" are names, "EURO" is not.
    EXPECT_FALSE(GUnicodeEncoding::HasGlyphName(GBuffer("EURO")));
    // Every name once, in a table sized so that building it never grew it.
    ASSERT_NE(GUnicodeEncoding::GetNameTable(), nullptr);
    // Both figures are exact. Adding or removing a glyph name changes the count, and a different
    // capacity means that the table was sized differently or had to grow while it was filled.
    EXPECT_EQ(GUnicodeEncoding::GetNameTable()->GetCount(), 4650);
    EXPECT_EQ(GUnicodeEncoding::GetNameTable()->GetCapacity(), 10949);
}

TEST_F(UnicodeEncodingTest, CompatibilityMappings)
{
    struct Case
    {
        unsigned short key;
        std::vector<unsigned char> mapping; // empty: none
    };
    // A mapping can be much longer than one character: 0x2026 becomes three full stops in 6 bytes,
    // and 0x321D becomes seven units in 14 bytes. The code type therefore has to carry more bytes
    // than an integer value would hold.
    const Case cases[] = {
        {0xFB01, {0x00, 0x66, 0x00, 0x69}},
        {0x00A8, {0x00, 0x20, 0x03, 0x08}},
        {0x00A0, {0x00, 0x20}},
        {0x00AD, {0x00, 0x2D}},
        {0x2026, {0x00, 0x2E, 0x00, 0x2E, 0x00, 0x2E}},
        {0x321D, {0x00, 0x28, 0x11, 0x0B, 0x11, 0x69, 0x11, 0x0C, 0x11, 0x65, 0x11, 0xAB, 0x00, 0x29}},
        {0x0041, {}},
        {0x00C9, {}}, // a canonical decomposition is not a compatibility pair
    };
    for (const Case& c : cases)
    {
        GCharCode mapping(static_cast<unsigned char>(0x7E));
        const bool found = Unicode()->GetCompatibilityMapping(GCharCode(c.key), mapping);
        EXPECT_EQ(found, !c.mapping.empty()) << std::hex << c.key;
        // When nothing is found the argument keeps its old value 0x7E. This is the opposite of
        // GetCharCode, which empties it.
        const std::vector<unsigned char> expected = found ? c.mapping : std::vector<unsigned char>{0x7E};
        EXPECT_EQ(CodeBytes(mapping), expected) << std::hex << c.key;
    }
}

TEST(UnicodeGlyphTablesTest, FreedTablesAnswerNothingAndCanBeBuiltAgain)
{
    GUnicodeEncoding* unicode = new GUnicodeEncoding;
    // Takes the reference that the Release at the end gives back. The object is used directly and
    // never becomes the installed instance, which the assertion on GetInstance below relies on.
    unicode->AddRef();
    GUnicodeEncoding::InitGlyphTables();
    GCharCode code;
    unicode->GetCharCode(GBuffer("Euro"), code);
    EXPECT_EQ(code.GetValue(), 0x20ACu);

    // The tables belong to the class, not to an object, so freeing them affects this encoding
    // although it is still alive. Lookups must then answer "not found" instead of reaching into
    // freed memory.
    GUnicodeEncoding::FreeGlyphTables();
    EXPECT_EQ(GUnicodeEncoding::GetNameTable(), nullptr);
    EXPECT_FALSE(GUnicodeEncoding::HasGlyphName(GBuffer("Euro")));
    unicode->GetCharCode(GBuffer("Euro"), code);
    // The code still held the Euro value from the first lookup, so a length of 0 shows that it was
    // cleared.
    EXPECT_EQ(code.GetLength(), 0);
    GBuffer name;
    EXPECT_FALSE(unicode->GetGlyphName(GCharCode(static_cast<unsigned short>(0x20AC)), name));
    // Conversions do not need the glyph tables.
    GBuffer out;
    EXPECT_EQ(unicode->ToWinAnsi(Units({0x0020, 0x20AC}), nullptr, out), 1);
    EXPECT_EQ(BytesOf(out), (std::vector<unsigned char>{0x20, 0x80}));

    GUnicodeEncoding::InitGlyphTables();
    unicode->GetCharCode(GBuffer("Euro"), code);
    EXPECT_EQ(code.GetValue(), 0x20ACu);

    // The ASCII encoding names its bytes from the tables also when no
    // Unicode encoding is installed.
    ASSERT_EQ(GUnicodeEncoding::GetInstance(), nullptr);
    GASCIIEncoding* ascii = new GASCIIEncoding;
    ascii->AddRef();
    EXPECT_TRUE(ascii->GetGlyphName(GCharCode(static_cast<unsigned char>(0x41)), name));
    EXPECT_EQ(String(name), "A");
    // The name yields the two-byte code 00 42, which the ASCII encoding hands out as its single
    // byte 42.
    ascii->GetCharCode(GBuffer("uni0042"), code);
    EXPECT_EQ(CodeBytes(code), (std::vector<unsigned char>{0x42}));
    ascii->Release();

    // Frees the second build, so that the shared tables do not stay behind for tests that run
    // later.
    GUnicodeEncoding::FreeGlyphTables();
    unicode->Release();
}
} // namespace

namespace
{
TEST(UnicodeNormalizeTest, ComposesToFormC)
{
    GUnicodeEncoding* unicode = new GUnicodeEncoding;
    unicode->AddRef();
    struct Case
    {
        std::vector<unsigned short> in, out;
    };
    // Composition can shorten the text: 0065 0301 becomes the single unit 00E9. In the second row
    // only the ring joins the A, and the B after it stays a separate character. Text that is
    // already composed, or empty, must come back unchanged.
    const Case cases[] = {
        {{0x0065, 0x0301}, {0x00E9}},
        {{0x0041, 0x030A, 0x0042}, {0x00C5, 0x0042}},
        {{0x00E9}, {0x00E9}},
        {{0xFB01}, {0xFB01}}, // form C keeps compatibility characters
        {{}, {}},
    };
    for (const Case& c : cases)
    {
        GBuffer text = Units(c.in);
        // Works in place, so the buffer is both input and result and has to be built anew for each
        // row.
        unicode->Normalize(text);
        EXPECT_EQ(UnitsOf(text), c.out) << ::testing::PrintToString(c.in);
    }
    unicode->Release();
}
} // namespace
