/*
 * Checks conversions between text encodings, their lookup by name, how they measure and split
 * text, and who owns the shared instances. A conversion is asked of the target: ConvertFrom gets
 * the input and its source encoding, fills a buffer and returns a status that the tests compare
 * along with the bytes. In these cases 1 goes with a complete conversion, 2 and 3 with one that
 * went through with a reservation such as a substitute, and 4 with input that cannot be decoded.
 * The last two tests change state shared by the process, the substitution character and a built-in
 * slot, and put the former value back.
 */
#include <gtest/gtest.h>

#include "foundation/core/GCharCode.h"
#include "foundation/core/GTable.h"
#include "foundation/text/GPlatformEncoding.h"
#include "support/TextTestSupport.h"

using texttest::ASCII;
using texttest::Bytes;
using texttest::Hex;
using texttest::MacRoman;
using texttest::Unicode;
using texttest::Units;
using texttest::UTF8;
using texttest::WinAnsi;

namespace
{
// Conversions between encodings through ConvertFrom, the way GString does
// them, with the statuses callers see.
TEST(GEncodingTest, ConversionStatusesBetweenEncodings)
{
    struct Case
    {
        const char* what;
        GEncoding* source;
        GBuffer in;
        GEncoding* target;
        GBuffer out;
        // A 2 does not always mean a substitute: the row with a zero UTF-16 unit expects 2
        // although the zero comes out unchanged as 0x00.
        int status;
    } cases[] = {
        {"ascii to utf16", ASCII(), Bytes("Hi"), Unicode(), Units({'H', 'i'}), 1},
        {"ascii 0x80 to utf16", ASCII(), Bytes({0x41, 0x80}), Unicode(), Units({0x41, 0x40}), 2},
        {"ascii 0x80 to utf8", ASCII(), Bytes({0x41, 0x80}), UTF8(), Bytes("A@"), 2},
        {"utf8 to ascii", UTF8(), Bytes({0x41, 0xC3, 0xA9}), ASCII(), Bytes("A@"), 3},
        {"utf8 to macroman", UTF8(), Bytes({0xC3, 0xA9}), MacRoman(), Bytes({0x8E}), 1},
        {"utf8 to winansi euro", UTF8(), Bytes({0xE2, 0x82, 0xAC}), WinAnsi(), Bytes({0x80}), 1},
        {"utf8 broken to winansi", UTF8(), Bytes({0xC3}), WinAnsi(), GBuffer(), 4},
        {"utf8 broken to utf16", UTF8(), Bytes({0xC3}), Unicode(), GBuffer(), 4},
        {"utf16 to utf8", Unicode(), Units({0x20AC}), UTF8(), Bytes({0xE2, 0x82, 0xAC}), 1},
        {"utf16 lone surrogate to utf8", Unicode(), Units({0xDC00}), UTF8(), GBuffer(), 4},
        {"winansi to macroman", WinAnsi(), Bytes({0xE9}), MacRoman(), Bytes({0x8E}), 1},
        {"utf16 zero unit to utf8", Unicode(), Units({0x41, 0}), UTF8(), Bytes({0x41, 0x00}), 2},
    };
    for (const Case& c : cases)
    {
        // A new buffer for each row lets the failing rows expect an empty result; a shared one
        // could still hold the bytes of the row before.
        GBuffer out;
        EXPECT_EQ(c.target->ConvertFrom(c.in, c.source, out), c.status) << c.what;
        EXPECT_EQ(Hex(out), Hex(c.out)) << c.what;
    }
}

// The two-step defaults of the named conversions (ToMacRoman, ToASCII, ...)
// as the source encoding runs them.
TEST(GEncodingTest, TwoStepDefaults)
{
    GBuffer out;
    // ASCII substitutes (2), MacRoman completes (1): combined 3.
    EXPECT_EQ(ASCII()->ToMacRoman(Bytes({0x80}), GMacRomanEncoding::GetInstance(), out), 3);
    EXPECT_EQ(Hex(out), Hex(Bytes("@")));
    EXPECT_EQ(ASCII()->ToWinAnsi(Bytes("ok"), GWinAnsiEncoding::GetInstance(), out), 1);
    EXPECT_EQ(Hex(out), Hex(Bytes("ok")));
    // The UTF-8 default reports the substitution of the first step too.
    EXPECT_EQ(ASCII()->ToUTF8(Bytes({0x80}), GUTF8Encoding::GetInstance(), out), 2);
    EXPECT_EQ(Hex(out), Hex(Bytes("@")));

    // A failed first step fails every default and leaves out untouched.
    GBuffer broken = Bytes({0xE2, 0x82});
    // Known content makes "untouched" visible, since an empty buffer would look the same as a
    // cleared one. The broken input is the first two bytes of E2 82 AC, the euro sign, so it fails
    // in decoding, whatever the target is.
    out = Bytes("keep");
    EXPECT_EQ(UTF8()->ToMacRoman(broken, GMacRomanEncoding::GetInstance(), out), 4);
    EXPECT_EQ(UTF8()->ToASCII(broken, GASCIIEncoding::GetInstance(), out), 4);
    EXPECT_EQ(UTF8()->ToWinAnsi(broken, GWinAnsiEncoding::GetInstance(), out), 4);
    EXPECT_EQ(UTF8()->ToPDFDoc(broken, GPDFDocEncoding::GetInstance(), out), 4);
    EXPECT_EQ(UTF8()->ToCustom(broken, GMacRomanEncoding::GetInstance(), out), 4);
    EXPECT_EQ(out, Bytes("keep"));
}

// The lookup takes exact names: another case or a trailing space gives null. A null result does
// not mean that the encoding is missing, as "ASCIIEncoding" is not found here although ASCII()
// answers to that name in the next test.
TEST(GEncodingTest, EncodingByName)
{
    struct Case
    {
        const char* name;
        GEncoding* expected;
    } cases[] = {
        {"WinAnsiEncoding", WinAnsi()},
        {"MacRomanEncoding", MacRoman()},
        {"UnicodeEncoding", Unicode()},
        {"ShiftJISEncoding", GPlatformEncoding::GetShiftJISEncoding()},
        {"UTF8Encoding", UTF8()},
        {"ASCIIEncoding", nullptr},
        {"PDFDocEncoding", nullptr},
        {"StandardEncoding", nullptr},
        {"MacExpertEncoding", nullptr},
        {"MacPlatformEncoding_TextEncoding0", nullptr},
        {"winansiencoding", nullptr},
        {"UTF8Encoding ", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetEncodingByName(GBuffer(c.name)), c.expected) << c.name;
    // Guards the Shift_JIS row: with a null getter it would compare null with null and pass for an
    // unknown name.
    EXPECT_NE(GPlatformEncoding::GetShiftJISEncoding(), nullptr);
}

TEST(GEncodingTest, IsNamedIsExact)
{
    EXPECT_TRUE(ASCII()->IsNamed(GBuffer("ASCIIEncoding")));
    EXPECT_FALSE(ASCII()->IsNamed(GBuffer("AsciiEncoding")));
    EXPECT_FALSE(ASCII()->IsNamed(GBuffer("ASCIIEncodin")));
    EXPECT_FALSE(ASCII()->IsNamed(GBuffer()));
}

TEST(GEncodingTest, TextLength)
{
    EXPECT_EQ(ASCII()->GetTextLength("ab\0cd"), 2u);
    EXPECT_EQ(UTF8()->GetTextLength(""), 0u);
    const unsigned short units[] = {0x41, 0x42, 0, 0x43};
    // The length is in bytes and ends at a whole zero unit: two units before it make 2 * 2 = 4. A
    // search for a single zero byte would stop inside 0x0041 already.
    EXPECT_EQ(Unicode()->GetTextLength(reinterpret_cast<const char*>(units)), 4u);
}

// The default GetCharCodes (through UTF-16) as the platform encodings use it.
TEST(GEncodingTest, DefaultCharCodes)
{
    GEncoding* sjis = GPlatformEncoding::GetShiftJISEncoding();
    GTable<GCharCode> codes;
    ASSERT_TRUE(sjis->GetCharCodes(Bytes({0x41, 0x82, 0xA0}), codes));
    // Asserted rather than expected because the lines below index both entries. The length of a
    // code is its number of bytes, and its value joins them with the lead byte high: 0x82, 0xA0
    // gives 0x82A0.
    ASSERT_EQ(codes.GetCount(), 2);
    EXPECT_EQ(codes[0].GetLength(), 1);
    EXPECT_EQ(codes[0].GetValue(), 0x41u);
    EXPECT_EQ(codes[1].GetLength(), 2);
    EXPECT_EQ(codes[1].GetValue(), 0x82A0u);

    // The table still holds two codes, so a count of 0 shows that the call empties it; empty input
    // counts as success.
    EXPECT_TRUE(sjis->GetCharCodes(GBuffer(), codes));
    EXPECT_EQ(codes.GetCount(), 0);
    // A byte that is no Shift_JIS text.
    EXPECT_FALSE(sjis->GetCharCodes(Bytes({0x41, 0x82}), codes));
}

TEST(GEncodingTest, SubstitutionCharacter)
{
    // The character is static and so shared by the encodings. The value put back below is a
    // literal, which is right only if '@' is what the test found here.
    ASSERT_EQ(GEncoding::GetSubstitutionChar(), '@');
    GEncoding::SetSubstitutionChar('?');
    GBuffer out;
    EXPECT_EQ(Unicode()->ConvertFrom(Bytes({0x41, 0xFF}), ASCII(), out), 2);
    // Put back before the output is checked, because the conversion tables above expect 0x40 as
    // the substitute.
    GEncoding::SetSubstitutionChar('@');
    EXPECT_EQ(Hex(out), Hex(Units({0x41, '?'})));
}

// Adds one to the caller's counter when it is destroyed, which shows the moment the last reference
// goes.
class CountedEncoding : public GASCIIEncoding
{
public:
    explicit CountedEncoding(int* deleted) : mDeleted(deleted) {}
    ~CountedEncoding() override { ++*mDeleted; }

private:
    // Borrowed, and written to in the destructor, so the counter must outlive the object.
    int* mDeleted;
};

TEST(GEncodingTest, GlobalInstanceSlotsHoldOneReference)
{
    GEncoding* original = GEncoding::GetBuiltIn(GEncoding::kBuiltInStandard);
    // Replacing the entry gives up the slot's reference. This one keeps the original alive until
    // it is put back at the end.
    original->AddRef();

    int deleted = 0;
    auto* mine = new CountedEncoding(&deleted);
    // A new object starts without references: this call makes 1 and the slot makes 2. Clearing the
    // slot leaves the test's own, and the Release below destroys the object.
    mine->AddRef();
    GEncoding::SetBuiltIn(GEncoding::kBuiltInStandard, mine);
    EXPECT_EQ(mine->GetRefCount(), 2);
    EXPECT_EQ(GEncoding::GetBuiltIn(GEncoding::kBuiltInStandard), mine);
    // Setting the same object again keeps one reference from the slot.
    GEncoding::SetBuiltIn(GEncoding::kBuiltInStandard, mine);
    EXPECT_EQ(mine->GetRefCount(), 2);
    GEncoding::SetBuiltIn(GEncoding::kBuiltInStandard, nullptr);
    EXPECT_EQ(mine->GetRefCount(), 1);
    EXPECT_EQ(deleted, 0);
    mine->Release();
    EXPECT_EQ(deleted, 1);

    GEncoding::SetBuiltIn(GEncoding::kBuiltInStandard, original);
    original->Release();
}
} // namespace
