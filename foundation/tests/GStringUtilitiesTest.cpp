/*
 * Runs the text helpers over literal inputs and compares the results as plain UTF-8 byte strings.
 * Input enters through U, which decodes UTF-8, or through a bare GString for plain ASCII; results
 * come back through Utf8 or Parts. Where a rule has many variants, a local table of cases is
 * walked and the input is streamed into the failure message. The tests hold no state in common
 * here, so their order does not matter.
 */
#include "foundation/text/GStringUtilities.h"

#include "foundation/errors/GException.h"
#include "foundation/io/StringScrambling.h"
#include "foundation/text/GBufferText.h"
#include "foundation/text/GEncoding.h"
#include "foundation/text/GPlatformEncoding.h"
#include "foundation/text/GStdStringBridge.h"
#include "support/FoundationTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Repeated calls for one built-in must yield the same object, because DecodeAndEncode compares
// encodings by pointer.
GEncoding* Encoding(GEncoding::BuiltIn which)
{
    return GEncoding::GetBuiltIn(which);
}

std::string Utf8(const GString& text)
{
    return ToStdString(text, Encoding(GEncoding::kBuiltInUTF8));
}

GString U(const std::string& text)
{
    return ToGString(text, Encoding(GEncoding::kBuiltInUTF8));
}

// Copying to a vector lets one EXPECT_EQ check count, order and contents together.
std::vector<std::string> Parts(const GTable<GString>& parts)
{
    std::vector<std::string> out;
    for (int i = 0; i < parts.GetCount(); ++i)
        out.push_back(Utf8(parts[i]));
    return out;
}

// Takes int so that values above 0x7F need no cast inside the braces; the cast below reduces 0xFE
// to one byte. Appending byte by byte also keeps zeros, at which a C string would end.
GBuffer Bytes(std::initializer_list<int> values)
{
    GBuffer b;
    for (int v : values)
        b += static_cast<char>(v);
    return b;
}

class GStringUtilitiesTest : public FoundationTest
{
};
} // namespace

TEST_F(GStringUtilitiesTest, SplitJoinReplace)
{
    const struct
    {
        const char* text;
        const char* separator;
        bool keepEmpty;
        std::vector<std::string> parts;
    } cases[] = {
        {"abc", ",", true, {"abc"}},
        {",abc,", ",", true, {"", "abc", ""}},
        {",abc,", ",", false, {"abc"}},
        {"a,,b", ",", true, {"a", "", "b"}},
        {"a,,b", ",", false, {"a", "b"}},
        {"", ",", true, {""}},
        {"", ",", false, {}},
        {"a::b::c", "::", false, {"a", "b", "c"}},
        {"abc", "", true, {"abc"}}, // an empty separator does not loop
    };
    for (const auto& c : cases)
    {
        GTable<GString> parts;
        // SplitString must clear the table first, even when it finds no parts: for "" with
        // keepEmpty false the expected result is an empty table, not {"stale"}.
        parts.Append(GString("stale"));
        SplitString(U(c.text), U(c.separator), parts, c.keepEmpty);
        EXPECT_EQ(Parts(parts), c.parts) << c.text;
    }

    GTable<GString> parts;
    // Joining nothing yields an empty string that has no encoding at all, so callers must be ready
    // for a null GetEncoding.
    EXPECT_TRUE(JoinStrings(parts, GString(",")).IsEmpty());
    EXPECT_EQ(JoinStrings(parts, GString(",")).GetEncoding(), nullptr);
    parts.Append(U("\xC3\xA9t\xC3\xA9"));
    // The separator goes between parts, so a single part comes back unchanged.
    EXPECT_EQ(Utf8(JoinStrings(parts, GString(", "))), "\xC3\xA9t\xC3\xA9");
    parts.Append(GString("b"));
    EXPECT_EQ(Utf8(JoinStrings(parts, GString(", "))), "\xC3\xA9t\xC3\xA9, b");

    // Pairs run in table order, each over the result of the one before: "aXa" becomes "aaXaa",
    // then "aaYaa", then "aaZaa". A later pair therefore does see text put in by an earlier one.
    // The pair with an empty search text must change nothing and must not loop.
    GTable<GReplacementPair> pairs;
    pairs.Append(GReplacementPair{GString("a"), GString("aa")});
    pairs.Append(GReplacementPair{GString("X"), GString("Y")});
    pairs.Append(GReplacementPair{GString("Y"), GString("Z")});
    pairs.Append(GReplacementPair{GString(""), GString("never")});
    GString text("aXa");
    ReplaceStrings(text, pairs);
    EXPECT_EQ(Utf8(text), "aaZaa"); // inserted text is not searched again by its own pair
}

TEST_F(GStringUtilitiesTest, WhiteSpaceEscapingAndQuoting)
{
    // Backspace, tab and space go from the front; the form feed at the end shows that this end is
    // left alone.
    GString leading(U("\b\t x\f"));
    TrimLeadingWhiteSpace(leading);
    EXPECT_EQ(Utf8(leading), "x\f");
    GString formFeed(U("\fx"));
    TrimLeadingWhiteSpace(formFeed);
    EXPECT_EQ(Utf8(formFeed), "\fx"); // form feed is not white space
    GString trailing(U("x \r\n\v"));
    TrimTrailingWhiteSpace(trailing);
    EXPECT_EQ(Utf8(trailing), "x");
    // With nothing but blanks the trim has to stop at the start of the string.
    GString blank(U(" \t "));
    TrimTrailingWhiteSpace(blank);
    EXPECT_TRUE(blank.IsEmpty());
    EXPECT_TRUE(IsWhiteSpace('\b'));
    EXPECT_FALSE(IsWhiteSpace('\f'));
    EXPECT_TRUE(IsWhiteSpace(static_cast<unsigned short>(13)));
    // 0xA0 is the no-break space, which is kept as text.
    EXPECT_FALSE(IsWhiteSpace(static_cast<unsigned short>(0xA0)));

    // Quotes and backslashes gain a backslash, tab becomes \t, and CR LF shrinks to a single \n.
    // The accented letter passes through, and the whole is put between quotes.
    GString quoted(U("say \"hi\"\tnow\r\nC:\\x \xC3\xA9"));
    QuoteString(quoted);
    EXPECT_EQ(Utf8(quoted), "\"say \\\"hi\\\"\\tnow\\nC:\\\\x \xC3\xA9\"");
    // LF CR, the reverse order, also gives one \n.
    GString escaped(U("a\n\rb"));
    EscapeString(escaped);
    EXPECT_EQ(Utf8(escaped), "a\\nb");
    // \q is no known escape, so its backslash stays; the known ones lose theirs.
    GString unescaped(U("a\\tb\\\"c\\\\d\\q"));
    UnescapeString(unescaped);
    EXPECT_EQ(Utf8(unescaped), "a\tb\"c\\d\\q");

    // CR LF, LF, CR and LF CR each count as one line end, so the two-character forms must not
    // produce two marks.
    GString lines(U("a\r\nb\nc\rd\n\re"));
    ReplaceLineEnds(lines);
    EXPECT_EQ(Utf8(lines), "a@b@c@d@e");
}

TEST_F(GStringUtilitiesTest, Comparisons)
{
    EXPECT_TRUE(EqualsIgnoreCase(GString("Hello"), U("hELLO")));
    EXPECT_FALSE(EqualsIgnoreCase(GString("Hello"), GString("Hell")));

    // Something must stand on both sides of the @, and a second @ does not make up for an empty
    // start. A space rejects the text, whereas a tab does not.
    const struct
    {
        const char* text;
        bool email;
    } emails[] = {{"a@b", true}, {"@b", false},   {"a@", false},   {"a @b", false},
                  {"ab", false}, {"a\t@b", true}, {"@a@b", false}, {"x@y.example", true}};
    for (const auto& e : emails)
        EXPECT_EQ(IsEmailAddress(GString(e.text)), e.email) << e.text;

    // The results are compared with exactly -1, 0 and 1, not just by sign. By character code "B"
    // (0x42) would come before "a" (0x61); here the letter decides.
    EXPECT_EQ(CompareLocalized(GString("a"), GString("B"), false), -1);
    EXPECT_EQ(CompareLocalized(GString("b"), GString("A"), true), 1);
    EXPECT_EQ(CompareLocalized(GString("a"), GString("A"), false), 0);
    // Only the difference is pinned, not which case sorts first.
    EXPECT_NE(CompareLocalized(GString("a"), GString("A"), true), 0);
    EXPECT_EQ(CompareLocalized(U("\xC3\xA4"), GString("b"), false), -1); // a-umlaut sorts with a, not after z
    // The left side is e followed by the combining acute accent U+0301, the right side the single
    // character U+00E9.
    EXPECT_EQ(CompareLocalized(U("e\xCC\x81"), U("\xC3\xA9"), true), 0); // canonically equivalent
}

TEST_F(GStringUtilitiesTest, MatchText)
{
    // Without partial the pattern must cover the whole text, for regular expressions too: "b"
    // fails on "abc" until partial is set. Inversion is applied last, to the finished result.
    const struct
    {
        const char* pattern;
        const char* text;
        bool ignoreCase, partial, invert, regex, result;
    } cases[] = {
        {"abc", "abc", false, false, false, false, true}, {"ABC", "abc", false, false, false, false, false},
        {"ABC", "abc", true, false, false, false, true},  {"b", "abc", false, true, false, false, true},
        {"b", "abc", false, false, false, false, false},  {"b", "abc", false, true, true, false, false},
        {"a.c", "abc", false, false, false, true, true},  {"b", "abc", false, false, false, true, false},
        {"b", "abc", false, true, false, true, true},     {"A+", "xaay", true, true, false, true, true},
        {"(", "abc", false, true, false, true, false}, // invalid pattern: no match
        {"(", "abc", false, true, true, true, true},   // ... inverted
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchText(GString(c.pattern), GString(c.text), c.ignoreCase, c.partial, c.invert, c.regex),
                  c.result)
            << c.pattern << " / " << c.text;
}

TEST_F(GStringUtilitiesTest, NaturalOrder)
{
    // Digit runs compare as numbers, so 9 comes before 10, and an equal run passes the decision on
    // to what follows, as in x2y3 and x2y10. "file01" and "file1" are less in neither direction:
    // an ordered set using NaturalLess would hold them as one key.
    const struct
    {
        const char* a;
        const char* b;
        bool less;
    } cases[] = {
        {"file9", "file10", true},
        {"file10", "file9", false},
        {"a2b", "a10a", true},
        {"file01", "file1", false},
        {"file1", "file01", false},
        {"abc", "abd", true},
        {"group 9", "group 10", true},
        {"x2y3", "x2y10", true},
        {"v99999999999", "v100000000000", true}, // digit runs beyond 32 bits by value
        {"b1", "a2", false},
        {"", "a", true},
        {"1", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NaturalLess(GString(c.a), GString(c.b)), c.less) << c.a << " < " << c.b;
}

TEST_F(GStringUtilitiesTest, MakeUniqueName)
{
    // A trailing number is counted up when it follows some text and has no leading zero, plus sign
    // or space; otherwise " (2)" is added. The count goes past 2147483647 without wrapping, but
    // 99999999999 is not taken as a counter. A maxLength of 0 sets no limit. Otherwise the name is
    // cut to make room for the suffix: with limit 9, "(10)" takes 4 characters and leaves "Repor".
    const struct
    {
        const char* name;
        int maxLength;
        const char* result;
    } cases[] = {
        {"Report", 0, "Report (2)"},
        {"Report (2)", 0, "Report (3)"},
        {"Report(9)", 0, "Report(10)"},
        {"Report (02)", 0, "Report (02) (2)"},
        {"Report (x)", 0, "Report (x) (2)"},
        {"Report (-1)", 0, "Report (0)"},
        {"Report (+1)", 0, "Report (+1) (2)"},
        {"Report ( 1)", 0, "Report ( 1) (2)"},
        {"(5)", 0, "(5) (2)"},
        {"a (2147483647)", 0, "a (2147483648)"},
        {"a (99999999999)", 0, "a (99999999999) (2)"},
        {"Report", 8, "Repo (2)"},
        {"Report (9)", 9, "Repor(10)"},
        {"", 0, " (2)"},
    };
    for (const auto& c : cases)
    {
        GString name(c.name);
        MakeUniqueName(name, c.maxLength);
        EXPECT_EQ(Utf8(name), c.result) << c.name;
    }
    GString name("Report");
    try
    {
        // The suffix " (2)" needs 4 characters and cannot fit in 3, so the call must throw;
        // reaching the next line is the failure.
        MakeUniqueName(name, 3);
        ADD_FAILURE();
    }
    catch (const GException& e)
    {
        EXPECT_EQ(e.GetMessageID(), 40290);
    }
}

TEST_F(GStringUtilitiesTest, DecodeAndEncode)
{
    // An empty list stands for the default choice of encodings, not for none allowed.
    GTable<GEncoding*> none;
    GString text;
    // FE FF is the byte order mark for most significant byte first, so 00 41 reads as "A"; the
    // mark itself is not part of the text.
    EXPECT_TRUE(DecodeText(Bytes({0xFE, 0xFF, 0x00, 0x41}), text, none));
    EXPECT_EQ(Utf8(text), "A");
    EXPECT_EQ(text.GetEncoding(), GEncoding::GetUnicode());
    EXPECT_TRUE(DecodeText(
        Bytes({0xFF, 0xFE, 0x42, 0x00, 0x1B, 0x00, 0x65, 0x00, 0x1B, 0x00, 0x43, 0x00, 0, 0}), text, none));
    EXPECT_EQ(Utf8(text), "BC"); // language escape and trailing zeros removed
    EXPECT_TRUE(DecodeText(Bytes({0xEF, 0xBB, 0xBF, 0xC3, 0xA9}), text, none));
    EXPECT_EQ(Utf8(text), "\xC3\xA9");
    EXPECT_EQ(text.GetEncoding(), Encoding(GEncoding::kBuiltInUTF8));

    // The two trailing zeros are dropped before the choice; five bytes could not be UTF-16 anyway.
    EXPECT_TRUE(DecodeText(Bytes({'a', 'b', 'c', 0, 0}), text, none));
    EXPECT_EQ(Utf8(text), "abc");
    EXPECT_EQ(text.GetEncoding(), Encoding(GEncoding::kBuiltInASCII));
    EXPECT_TRUE(DecodeText(Bytes({'c', 'a', 'f', 0xE9}), text, none));
    EXPECT_EQ(Utf8(text), "caf\xC3\xA9");                       // ASCII refuses 0xE9, WinAnsi takes it
    EXPECT_FALSE(DecodeText(Bytes({'a', 0, 'b'}), text, none)); // odd length, zeros inside
    // Failure clears the text left by the previous call.
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_TRUE(DecodeText(Bytes({0, 'h', 0, 'i'}), text, none)); // UTF-16, most significant byte first
    EXPECT_EQ(Utf8(text), "hi");

    GTable<GEncoding*> onlyUnicode;
    onlyUnicode.Append(GEncoding::GetUnicode());
    // Without a mark the position of the zero bytes does not matter here: this is the least
    // significant byte first.
    EXPECT_TRUE(DecodeText(Bytes({'h', 0, 'i', 0}), text, onlyUnicode));
    EXPECT_EQ(Utf8(text), "hi");
    GTable<GEncoding*> onlyAscii;
    onlyAscii.Append(Encoding(GEncoding::kBuiltInASCII));
    // The same bytes fail once the list leaves out Unicode, because the caller's list is not
    // widened.
    EXPECT_FALSE(DecodeText(Bytes({'h', 0, 'i', 0}), text, onlyAscii));

    GBuffer bytes;
    EXPECT_TRUE(EncodeText(GString("abc"), bytes, none));
    EXPECT_EQ(std::string(bytes.GetData(), 3), "abc");
    EXPECT_TRUE(EncodeText(U("\xE2\x82\xAC"), bytes, none));
    // Must be fatal, since the next check reads byte 0.
    ASSERT_EQ(bytes.GetLength(), 1);
    EXPECT_EQ(static_cast<unsigned char>(bytes.GetData()[0]), 0x80); // WinAnsi euro
    EXPECT_FALSE(EncodeText(U("\xE2\x82\xAC"), bytes, onlyAscii));
    // A failed encoding empties the buffer, which still held the euro byte.
    EXPECT_EQ(bytes.GetLength(), 0);
    // Two characters take two bytes each, with no byte order mark added.
    EXPECT_EQ(ToBytes(GString("xy"), GEncoding::GetUnicode()).GetLength(), 4);
}

TEST_F(GStringUtilitiesTest, ScrambledText)
{
    // Even an empty text carries the closing mark.
    EXPECT_EQ(Utf8(EncryptString(GString(""))), ">");
    for (const char* text : {"secret", "p\xC3\xA4sswort \xE2\x82\xAC", "a", "with \"quotes\" and\nlines"})
    {
        const GString scrambled = EncryptString(U(text));
        const std::string digits = Utf8(scrambled);
        EXPECT_EQ(digits.back(), '>');
        // Each UTF-8 byte becomes two hex digits, and one > follows: "secret" has 6 bytes and
        // gives 13 characters. Accented letters count by their bytes, not as one.
        EXPECT_EQ(digits.size(), 2 * std::string(text).size() + 1);
        EXPECT_EQ(digits.find_first_not_of("0123456789abcdef>"), std::string::npos);
        EXPECT_EQ(Utf8(DecryptString(scrambled)), text);
    }
    // Input that is not hex yields an empty string rather than an exception.
    EXPECT_TRUE(DecryptString(GString("zz")).IsEmpty());
    EXPECT_TRUE(DecryptString(GString("")).IsEmpty());
}

TEST_F(GStringUtilitiesTest, UnicodeBytesOfEncodedText)
{
    const GBuffer fromWinAnsi = ToUnicodeBytes("\x80 x", Encoding(GEncoding::kBuiltInWinAnsi));
    ASSERT_EQ(fromWinAnsi.GetLength(), 6);
    unsigned short first = 0;
    // Copying reads the value in the machine's byte order without relying on the buffer's
    // alignment.
    std::memcpy(&first, fromWinAnsi.GetData(), 2);
    EXPECT_EQ(first, 0x20AC);
    const GBuffer fromBytes = ToUnicodeBytes(GBuffer("ab"), Encoding(GEncoding::kBuiltInASCII));
    ASSERT_EQ(fromBytes.GetLength(), 4);
    // The low byte comes first, so 'b' sits at index 2 with its zero after it. The length of 4
    // leaves no room for a terminator.
    EXPECT_EQ(fromBytes.GetData()[2], 'b');
    EXPECT_EQ(fromBytes.GetData()[3], 0);
}
