/*
 * Checks the free functions that edit, split, join and format text held in a GBuffer, together
 * with the process-wide hook slot. The cases mostly sit in tables, and where a function has a wide
 * twin the same characters are widened to UTF-16 and sent through both, so the two must agree.
 * Small helpers turn buffers and tables into standard strings and vectors, which compare by
 * content and print readably on failure. The platform line end is a global setting, so tests that
 * change it run in a fixture that saves and restores it. The hook test likewise needs an empty
 * slot at its start and leaves it empty.
 */
#include "foundation/text/GBufferText.h"
#include "foundation/text/GStdStringBridge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
std::string Str(const GBuffer& b)
{
    return ToStdString(b);
}

GBuffer Buf(const std::string& s)
{
    return ToGBuffer(s);
}

// Builds a UTF-16 buffer of two bytes per unit. The loop goes by the string's length, so zero
// units inside the text are kept.
GBuffer Wide(const std::u16string& s)
{
    GBuffer b;
    for (char16_t c : s)
        b.AppendWideChar(static_cast<unsigned short>(c));
    return b;
}

std::u16string FromWide(const GBuffer& b)
{
    std::u16string s;
    // The bound i + 1 leaves out a single odd byte at the end instead of reading past the buffer.
    for (int i = 0; i + 1 < b.GetLength(); i += 2)
    {
        unsigned short u;
        // The data is a plain byte pointer with no promised alignment, so the unit is copied out
        // rather than read through a cast pointer.
        std::memcpy(&u, b.GetData() + i, 2);
        s += static_cast<char16_t>(u);
    }
    return s;
}

// Copies the parts into a vector so that one comparison covers their number, order and content.
std::vector<std::string> Parts(const GTable<GBuffer>& t)
{
    std::vector<std::string> v;
    for (int i = 0; i < t.GetCount(); ++i)
        v.push_back(Str(t[i]));
    return v;
}

// Restores the start-up line end after a test that changes it.
class LineEnds : public ::testing::Test
{
protected:
    // Both halves of the setting are saved, as SetPlatformLineEnds replaces them together.
    void SetUp() override
    {
        mCR = GetPlatformLineEndCR();
        mLF = GetPlatformLineEndLF();
    }
    // Runs even when an assertion ended the test early, so a changed line end does not leak into
    // later tests.
    void TearDown() override { SetPlatformLineEnds(mCR, mLF); }

private:
    int mCR = 0;
    bool mLF = false;
};
} // namespace

TEST(GBufferText, EscapeText)
{
    const struct
    {
        // These are std::string and not char pointers because the last case has a zero byte in the
        // middle and needs its length of 3.
        std::string in, out;
    } cases[] = {
        {"a\tb", "a\\tb"},
        {"a\r\nb", "a\\nb"},    // CR LF is one line end
        {"a\n\rb", "a\\nb"},    // LF CR too
        {"a\r\rb", "a\\n\\nb"}, // two CRs are two
        {"a\n\nb", "a\\n\\nb"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"c:\\x", "c:\\\\x"},
        {"", ""},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases)
    {
        GBuffer b = Buf(c.in);
        EscapeText(b);
        EXPECT_EQ(Str(b), c.out) << c.in;
        // Widening char by char is right only because these inputs are ASCII; where char is
        // signed, a byte above 127 would turn into 0xFFxx.
        GBuffer w = Wide(std::u16string(c.in.begin(), c.in.end()));
        EscapeWideText(w);
        EXPECT_EQ(FromWide(w), std::u16string(c.out.begin(), c.out.end())) << c.in;
    }
}

TEST_F(LineEnds, UnescapeTextUsesThePlatformLineEnd)
{
    // The pair cr and lf chooses what an escaped n turns into: CR, LF, CR LF or, with both off,
    // nothing at all, so that "a\\nb" becomes "ab".
    const struct
    {
        int cr;
        bool lf;
        std::string in, out;
    } cases[] = {
        {1, false, "a\\nb", "a\rb"},
        {0, true, "a\\nb", "a\nb"},
        {1, true, "a\\nb", "a\r\nb"},
        {0, false, "a\\nb", "ab"},
        {0, true, "a\\tb", "a\tb"},
        {0, true, "\\q", "\\q"},     // unknown escape stays as two characters
        {0, true, "end\\", "end\\"}, // trailing escape character stays
        {0, true, "\\\"\\'\\\\", "\"'\\"},
        {0, true, "\xA5\"x", "\"x"}, // code 165 acts as the backslash
        {0, true, "\x80t", "\t"},    // so does 128
        {0, true, "", ""},
        {0, true, "x", "x"},
    };
    for (const auto& c : cases)
    {
        // Set anew for each case, since the setting is global and the previous case may have left
        // another line end.
        SetPlatformLineEnds(c.cr, c.lf);
        GBuffer b = Buf(c.in);
        UnescapeText(b);
        EXPECT_EQ(Str(b), c.out) << c.in;
        std::u16string win;
        // Goes through unsigned char so that byte 0xA5 becomes the unit 0x00A5; a signed char
        // would give 0xFFA5, which is another character.
        for (unsigned char ch : c.in)
            win += static_cast<char16_t>(ch);
        GBuffer w = Wide(win);
        UnescapeWideText(w);
        std::u16string wout;
        for (unsigned char ch : c.out)
            wout += static_cast<char16_t>(ch);
        EXPECT_EQ(FromWide(w), wout) << c.in;
    }
}

TEST_F(LineEnds, EscapeThenUnescapeRoundTripsWithLF)
{
    // The round trip holds only when the platform line end is the one in the text. With CR alone,
    // the LF would be escaped to \\n and come back as CR.
    SetPlatformLineEnds(0, true);
    const std::string text = "line one\nquote \" back \\ tab\tend";
    GBuffer b = Buf(text);
    EscapeText(b);
    // Makes sure that escaping did something; two functions that both did nothing would pass the
    // round trip.
    EXPECT_EQ(Str(b).find('\n'), std::string::npos);
    UnescapeText(b);
    EXPECT_EQ(Str(b), text);
}

TEST_F(LineEnds, ConvertToPlatformLineEnds)
{
    // Unlike EscapeText, the conversion pairs only CR LF. With CR as the platform end, LF CR
    // therefore gives two CRs, and with both flags off the line ends vanish.
    const struct
    {
        int cr;
        bool lf;
        std::string in, out;
    } cases[] = {
        {1, false, "a\r\nb", "a\rb"},
        {1, false, "a\nb", "a\rb"},
        {1, false, "a\n\rb", "a\r\rb"}, // LF CR is two line ends
        {0, true, "a\r\nb\rc\nd", "a\nb\nc\nd"},
        {1, true, "a\nb", "a\r\nb"},
        {0, false, "a\r\nb\n", "ab"},
        {0, true, "plain", "plain"},
        {0, true, "", ""},
    };
    for (const auto& c : cases)
    {
        SetPlatformLineEnds(c.cr, c.lf);
        GBuffer b = Buf(c.in);
        ConvertToPlatformLineEnds(b);
        EXPECT_EQ(Str(b), c.out) << c.in;
        GBuffer w = Wide(std::u16string(c.in.begin(), c.in.end()));
        ConvertToPlatformLineEndsWide(w);
        EXPECT_EQ(FromWide(w), std::u16string(c.out.begin(), c.out.end())) << c.in;
    }
}

TEST(GBufferText, SwapAndLanguageEscape)
{
    // The bytes 41 00 42 00 become 00 41 00 42, and a second swap restores them.
    GBuffer b = Wide(u"AB");
    SwapUTF16ByteOrder(b);
    ASSERT_EQ(b.GetLength(), 4);
    EXPECT_EQ(b.GetData()[0], 0);
    EXPECT_EQ(b.GetData()[1], 'A');
    SwapUTF16ByteOrder(b);
    EXPECT_EQ(FromWide(b), u"AB");

    GBuffer borrowed;
    static const char kBytes[] = {'x', 0, 'y', 0, 0};
    // Four of the five bytes are lent, and the array is static, so it outlives the buffer. The
    // swap has to move the buffer to storage of its own before it writes.
    borrowed.Borrow(kBytes, 4);
    SwapUTF16ByteOrder(borrowed);
    EXPECT_EQ(kBytes[0], 'x'); // borrowed bytes are never written
    EXPECT_EQ(borrowed.GetData()[1], 'x');

    // The literals are broken after \x1B because a hex escape takes every hex digit that follows:
    // \x1Ben would read as 0x1BE and then n. The text between two escape units goes away with
    // them, wherever it stands.
    const struct
    {
        std::u16string in, out;
    } cases[] = {
        {u"\x1B"
         u"en\x1B"
         u"Hi",
         u"Hi"},
        {u"ab\x1B"
         u"xx\x1B"
         u"cd",
         u"abcd"},
        {u"ab\x1B"
         u"cd",
         u"ab\x1B"
         u"cd"}, // no closing escape: unchanged
        {u"plain", u"plain"},
    };
    for (const auto& c : cases)
    {
        GBuffer w = Wide(c.in);
        RemoveLanguageEscape(w);
        EXPECT_EQ(FromWide(w), c.out);
    }
}

TEST(GBufferText, SplitBuffer)
{
    // Each character in the table is a separator on its own, so "a;b,c" falls into three parts
    // with the table of two.
    GTable<char> comma;
    comma.Append(',');
    GTable<char> two;
    two.Append(',');
    two.Append(';');
    const struct
    {
        const GTable<char>* separators;
        std::string in;
        bool keepEmpty;
        std::vector<std::string> out;
    } cases[] = {
        {&comma, "a,,b", true, {"a", "", "b"}},
        {&comma, "a,,b", false, {"a", "b"}},
        {&comma, "a,", true, {"a", ""}},
        {&comma, "", true, {""}},
        {&comma, "", false, {}},
        {&two, "a;b,c", false, {"a", "b", "c"}},
    };
    for (const auto& c : cases)
    {
        GTable<GBuffer> parts;
        // The stale entry shows that SplitBuffer empties the result table before it fills it,
        // whereas SplitBufferAt adds to what is there.
        parts.Append(GBuffer("stale"));
        SplitBuffer(Buf(c.in), *c.separators, parts, c.keepEmpty);
        EXPECT_EQ(Parts(parts), c.out) << c.in;
    }
}

TEST(GBufferText, SplitBufferAtAppendsPieces)
{
    for (bool keepEmpty : {true, false})
    {
        GTable<GBuffer> parts;
        // A separator at the very end opens no further part, even with keepEmpty; SplitBuffer
        // differs here and gives "a" and "" for "a,".
        SplitBufferAt(GBuffer("a::b::"), GBuffer("::"), parts, keepEmpty, false);
        EXPECT_EQ(Parts(parts), (std::vector<std::string>{"a", "b"}));
    }
    GTable<GBuffer> parts;
    parts.Append(GBuffer("kept"));
    // Two separators in a row enclose one empty part, which is kept here, and the entry already in
    // the table stays in front.
    SplitBufferAt(GBuffer("x::::y"), GBuffer("::"), parts, true, false);
    EXPECT_EQ(Parts(parts), (std::vector<std::string>{"kept", "x", "", "y"}));

    GTable<GBuffer> wide;
    // The last argument says that the text and the separator are UTF-16.
    SplitBufferAt(Wide(u"ab/cd"), Wide(u"/"), wide, false, true);
    ASSERT_EQ(wide.GetCount(), 2);
    EXPECT_EQ(FromWide(wide[0]), u"ab");
    EXPECT_EQ(FromWide(wide[1]), u"cd");

    GTable<GBuffer> none;
    // Empty text gives no part even with keepEmpty, while SplitBuffer returns one empty part for
    // it.
    SplitBufferAt(GBuffer(), GBuffer(","), none, true, false);
    EXPECT_EQ(none.GetCount(), 0);
    SplitBufferAt(GBuffer("abc"), GBuffer(), none, true, false); // empty separator: no endless loop
    EXPECT_EQ(Parts(none), (std::vector<std::string>{"abc"}));
}

TEST(GBufferText, JoinAndEscapedJoin)
{
    GTable<GBuffer> parts;
    // The old content must go even when there are no parts to join.
    GBuffer joined("old");
    JoinBuffers(parts, GBuffer(", "), joined);
    EXPECT_EQ(Str(joined), "");
    parts.Append(GBuffer("a"));
    parts.Append(GBuffer("b"));
    JoinBuffers(parts, GBuffer(", "), joined);
    EXPECT_EQ(Str(joined), "a, b");

    GTable<GBuffer> escaped;
    escaped.Append(GBuffer("a|b"));
    escaped.Append(GBuffer("c"));
    GBuffer text;
    // The result starts with "#|", parts are joined by a bare "|", and a "|" inside a part is
    // written "#|". Here that is "#|", then "a#|b", then "|", then "c".
    JoinEscaped(escaped, text);
    EXPECT_EQ(Str(text), "#|a#|b|c");
    GTable<GBuffer> back;
    SplitEscaped(text, back);
    EXPECT_EQ(Parts(back), (std::vector<std::string>{"a|b", "c"}));

    // The parts consist of the marker characters themselves or are empty at the start, in the
    // middle or at the end, where a splitter would most easily lose or merge them.
    const std::vector<std::vector<std::string>> roundTrips = {
        {"#", "##|", ""}, {"", "x"}, {"only"}, {"a", "", "b"}};
    for (const auto& r : roundTrips)
    {
        GTable<GBuffer> in;
        for (const auto& s : r)
            in.Append(Buf(s));
        GBuffer t;
        JoinEscaped(in, t);
        GTable<GBuffer> out;
        SplitEscaped(t, out);
        EXPECT_EQ(Parts(out), r) << Str(t);
    }

    GTable<GBuffer> oneEmpty;
    oneEmpty.Append(GBuffer());
    JoinEscaped(oneEmpty, text);
    EXPECT_EQ(Str(text), "#|");
    // The table still holds the two parts from above, so a count of 0 also shows that SplitEscaped
    // clears it first.
    SplitEscaped(text, back);
    EXPECT_EQ(back.GetCount(), 0); // "#|" reads back as no parts
    JoinEscaped(GTable<GBuffer>(), text);
    EXPECT_EQ(Str(text), "");
    SplitEscaped(GBuffer("#|a#"), back); // an escape at the very end is dropped
    EXPECT_EQ(Parts(back), (std::vector<std::string>{"a"}));
}

TEST(GBufferText, Trimming)
{
    // Backspace and vertical tab count as white space. Each function works on its own end only,
    // and the blank between x and y stays.
    const struct
    {
        std::string in, leading, trailing;
    } cases[] = {
        {" \t\bx y\r\n\v ", "x y\r\n\v ", " \t\bx y"},
        {"\fx\f", "\fx\f", "\fx\f"}, // form feed is not white space
        {"   ", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases)
    {
        GBuffer a = Buf(c.in);
        TrimLeadingWhiteSpace(a);
        EXPECT_EQ(Str(a), c.leading);
        GBuffer b = Buf(c.in);
        TrimTrailingWhiteSpace(b);
        EXPECT_EQ(Str(b), c.trailing);
    }
    GBuffer zeros = Buf(std::string("ab\0\0\0", 5));
    TrimTrailingZeros(zeros, false);
    EXPECT_EQ(Str(zeros), "ab");
    // The wide mode removes whole zero units. Going byte by byte would also take the high zero
    // byte of the a and leave one byte.
    GBuffer wideZeros = Wide(std::u16string(u"a\0\0", 3));
    TrimTrailingZeros(wideZeros, true);
    EXPECT_EQ(FromWide(wideZeros), u"a");
    GBuffer halfZero = Buf(std::string("a\0\0", 3)); // odd length: the last two bytes count
    TrimTrailingZeros(halfZero, true);
    EXPECT_EQ(halfZero.GetLength(), 1);
}

TEST(GBufferText, Numbers)
{
    GBuffer format;
    MakeFixedFormat(0, format);
    EXPECT_EQ(Str(format), "%1.0f");
    MakeFixedFormat(42, format);
    EXPECT_EQ(Str(format), "%1.42f");

    // Numbers are written without an exponent and without trailing zeros: 1e-7 gives "0.0000001"
    // and 2.0 gives "2". The flag adds one blank after the number.
    const struct
    {
        double value;
        bool blank;
        std::string out;
    } cases[] = {
        {0.25, true, "0.25 "},
        {1e-7, false, "0.0000001"},
        {2.0, false, "2"},
        {0.0, false, "0"},
        {-3.5, false, "-3.5"},
        {123.456789, false, "123.45679"},
        {0.012345678, false, "0.0123457"}, // five significant digits
        {std::numeric_limits<double>::quiet_NaN(), false, "nan"},
        // Clamped to 1e50, written exactly as the double holds it.
        {std::numeric_limits<double>::infinity(), false,
         "100000000000000007629769841091887003294964970946560"},
        {-1e300, false, "-100000000000000007629769841091887003294964970946560"},
    };
    for (const auto& c : cases)
    {
        GBuffer out;
        FormatNumber(out, c.blank, c.value);
        EXPECT_EQ(Str(out), c.out) << c.value;
    }

    // 1994 splits into M, CM, XC and IV. Thousands are simply repeated, so 4000 is four Ms, and
    // zero has no digits and gives an empty text.
    EXPECT_EQ(Str(ToRomanUpper(1994)), "MCMXCIV");
    EXPECT_EQ(Str(ToRomanUpper(4000)), "MMMM");
    EXPECT_EQ(Str(ToRomanLower(0)), "");
    EXPECT_EQ(Str(ToRomanLower(3888)), "mmmdccclxxxviii");
    EXPECT_EQ(Str(ToRomanLower(49)), "xlix");

    // A digit on either side of the point is enough, and an exponent may follow the point
    // directly.
    for (const char* yes : {"1", "-1.5", "1.", ".5", "1e5", "1.5E-3", "+7", "1.e5"})
        EXPECT_TRUE(IsNumberText(GBuffer(yes))) << yes;
    // Refused are a mantissa or exponent without digits, a second point, hexadecimal digits and
    // blanks around the number.
    for (const char* no : {"", "e5", "1e", "+", ".", "-.", "1.2.3", " 1", "1 ", "0x10", "1e+"})
        EXPECT_FALSE(IsNumberText(GBuffer(no))) << no;
}

TEST(GBufferText, PascalStringAndBits)
{
    // The length sits in one byte, so 300 characters are cut to 255. The buffer itself is
    // rewritten to 1 + 255 = 256 bytes, and a zero follows them outside its length.
    GBuffer text = Buf(std::string(300, 'x'));
    const char* p = MakePascalString(text);
    EXPECT_EQ(static_cast<unsigned char>(p[0]), 255);
    EXPECT_EQ(text.GetLength(), 256);
    EXPECT_EQ(std::string(p + 1, 255), std::string(255, 'x'));
    EXPECT_EQ(p[256], 0);
    GBuffer shortText("abc");
    // The literal is split because a, b and c are hex digits and would be taken into the \x03
    // escape.
    EXPECT_EQ(std::string(MakePascalString(shortText), 4), "\x03"
                                                           "abc");

    GBuffer source = Buf("\xFF");
    GBuffer dest;
    // Copies 4 bits from source bit 2 to target bit 10. Bits count from the lowest bit of each
    // byte, so bits 10 to 13 are bits 2 to 5 of the second byte, which is 0x3C; the empty target
    // grows to two zeroed bytes first.
    CopyBits(source, 2, 4, dest, 10);
    ASSERT_EQ(dest.GetLength(), 2);
    EXPECT_EQ(static_cast<unsigned char>(dest.GetData()[0]), 0x00);
    EXPECT_EQ(static_cast<unsigned char>(dest.GetData()[1]), 0x3C);

    // Bits outside the run keep their values; the count is cut at the source's end.
    GBuffer ones = Buf("\xFF\xFF");
    // Only 4 of the 100 bits exist from bit 4 on. They clear target bits 6 to 9: the top two of
    // the first byte, giving 0x3F, and the lowest two of the second, giving 0xFC.
    CopyBits(Buf(std::string(1, '\0')), 4, 100, ones, 6);
    EXPECT_EQ(static_cast<unsigned char>(ones.GetData()[0]), 0x3F);
    EXPECT_EQ(static_cast<unsigned char>(ones.GetData()[1]), 0xFC);

    GBuffer untouched("ab");
    CopyBits(source, 8, 4, untouched, 0); // source bit beyond the source
    // A count of zero and a negative start change nothing either.
    CopyBits(source, 0, 0, untouched, 0);
    CopyBits(source, -1, 4, untouched, 0);
    EXPECT_EQ(Str(untouched), "ab");
}

namespace
{
// Counts destroyed hooks for the whole process. HookSlot compares it with fixed totals, so another
// test that destroys a CountedHook would shift them.
int gDeleted = 0;
struct CountedHook : GHookObject
{
    ~CountedHook() override { ++gDeleted; }
};
} // namespace

TEST(GBufferText, HookSlot)
{
    EXPECT_EQ(GetHookObject(), nullptr);
    auto* first = new CountedHook;
    // The slot owns what it is given, which is why this test never deletes a hook itself.
    SetDefaultHookObject(first);
    EXPECT_EQ(GetHookObject(), first);
    SetDefaultHookObject(new CountedHook); // slot already set: the offer is deleted
    EXPECT_EQ(gDeleted, 1);
    EXPECT_EQ(GetHookObject(), first);
    auto* second = new CountedHook;
    // Unlike the default setter, this one replaces the current hook and deletes it.
    SetHookObject(second);
    EXPECT_EQ(gDeleted, 2);
    EXPECT_EQ(GetHookObject(), second);
    // Null deletes the current hook and leaves the slot empty for whatever runs next.
    SetHookObject(nullptr);
    EXPECT_EQ(gDeleted, 3);
    SetDefaultHookObject(nullptr);
    EXPECT_EQ(GetHookObject(), nullptr);
}
