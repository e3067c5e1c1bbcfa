/*
 * Pins down the behaviour of GString, a byte buffer paired with the encoding its bytes are in.
 * Many operations first bring the text to UTF-16, so positions count UTF-16 units, and comparison
 * and hashing give the same result for the same characters in different encodings. Non-const
 * operations may leave the object converted, while const ones must not touch it; several tests
 * therefore check the encoding as well as the text. Tables of cases cover conversion, case
 * mapping, ordering and placeholders, and one test reads shared constants from several threads.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/core/GCharCode.h"
#include "foundation/core/GTable.h"
#include "foundation/text/GPlatformEncoding.h"
#include "foundation/text/GString.h"
#include "support/TextTestSupport.h"

using texttest::ASCII;
using texttest::Bytes;
using texttest::Hex;
using texttest::Unicode;
using texttest::Units;
using texttest::UTF8;

namespace
{
// Builds a text straight from UTF-16 units, which also allows input that UTF-8 cannot express,
// such as a lone surrogate.
GString U16(std::initializer_list<unsigned short> units)
{
    return GString(Units(units), Unicode());
}

// ---- Construction -------------------------------------------------------------

TEST(GStringTest, NoTextBehavesAsEmptyText)
{
    GString none;
    GString cleared("abc");
    cleared.Clear();
    GString movedFrom("xyz");
    GString target(std::move(movedFrom));
    GString assignedFrom("q");
    GString other("r");
    other = std::move(assignedFrom);

    // Four ways to end up without text: never set, cleared, moved from by construction and moved
    // from by assignment. Such an object has no encoding at all, unlike GString(""), which is
    // ASCII, but it must compare and hash the same.
    for (GString* s : {&none, &cleared, &movedFrom, &assignedFrom})
    {
        EXPECT_TRUE(s->IsEmpty());
        EXPECT_EQ(s->GetEncoding(), nullptr);
        EXPECT_EQ(s->GetEncodingName(), GBuffer("nullptr"));
        EXPECT_TRUE(*s == GString(""));
        EXPECT_EQ(s->Hash(), GString("").Hash());
        // The junk shows that the output is emptied even when there is nothing to convert. Status
        // 1 means complete success.
        GBuffer out = Bytes("junk");
        EXPECT_EQ(s->GetBytes(out, UTF8()), 1);
        EXPECT_EQ(out.GetLength(), 0);
        EXPECT_EQ(s->CountPlaceholders(), 0);
    }
    EXPECT_EQ(target, GString("xyz"));
    EXPECT_EQ(other, GString("q"));

    // Conversion gives even an object without text an encoding.
    none.ConvertToUnicode();
    EXPECT_EQ(none.GetEncoding(), Unicode());
    EXPECT_TRUE(none.IsEmpty());
}

TEST(GStringTest, Constructors)
{
    // Some results are less obvious. An explicit length keeps the zero byte in "a\0b". Trailing
    // zeros of a number are dropped, so 2.50 with 3 places gives "2.5". The pattern %05.1f pads
    // 3.14159 to five characters, "003.1", and those leading zeros stay. A null pointer gives
    // empty text that still has its encoding.
    struct Case
    {
        const char* what;
        GString text;
        GEncoding* encoding;
        GBuffer bytes;
    } cases[] = {
        {"ascii literal", GString("abc"), ASCII(), Bytes("abc")},
        {"null literal", GString(static_cast<const char*>(nullptr)), ASCII(), GBuffer()},
        {"text in encoding", GString("h\xC3\xA9", UTF8()), UTF8(), Bytes({'h', 0xC3, 0xA9})},
        {"null in encoding", GString(nullptr, UTF8()), UTF8(), GBuffer()},
        {"utf16 units", GString(reinterpret_cast<const unsigned short*>(u"hi")), Unicode(),
         Units({'h', 'i'})},
        {"data and length", GString("a\0b", 3, UTF8()), UTF8(), Bytes({'a', 0, 'b'})},
        {"buffer", GString(GBuffer("buf")), ASCII(), Bytes("buf")},
        {"int", GString(-42), ASCII(), Bytes("-42")},
        {"unsigned", GString(42u), ASCII(), Bytes("42")},
        {"long long", GString(-9000000000LL), ASCII(), Bytes("-9000000000")},
        {"unsigned long long", GString(18446744073709551615ULL), ASCII(), Bytes("18446744073709551615")},
        {"double", GString(2.50, 3), ASCII(), Bytes("2.5")},
        {"format", GString(GBuffer("%05.1f"), 3.14159), ASCII(), Bytes("003.1")},
        {"from utf8",
         GString::FromUTF8("Gr\xC3\xBC\xC3\x9F"
                           "e"),
         UTF8(), Bytes({'G', 'r', 0xC3, 0xBC, 0xC3, 0x9F, 'e'})},
        {"from utf8 null", GString::FromUTF8(nullptr), UTF8(), GBuffer()},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.text.GetEncoding(), c.encoding) << c.what;
        // Hex makes a mismatch readable, since some of the buffers hold zero or non-ASCII bytes.
        EXPECT_EQ(Hex(c.text.GetBuffer()), Hex(c.bytes)) << c.what;
    }
    // The UTF-16 text constructor measures through the Unicode encoding.
    const unsigned short units[] = {0x41, 0x100, 0, 0x42};
    // The text ends at the first zero unit, so 0x41 and 0x100 are taken, which is 4 bytes.
    // Measuring by bytes would stop inside the first unit, because the high byte of 0x41 is
    // already zero.
    GString fromUnits(reinterpret_cast<const char*>(units), Unicode());
    EXPECT_EQ(fromUnits.GetBuffer().GetLength(), 4);
}

// A non-ASCII literal through FromUTF8 keeps its characters; through the
// ASCII constructor it does not.
TEST(GStringTest, UTF8LiteralsKeepTheirCharacters)
{
    GString good = GString::FromUTF8("caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(good, U16({'c', 'a', 'f', 0xE9, ' ', 0x20AC}));
    GString ascii("caf\xC3\xA9");
    GBuffer out;
    // C3 and A9 are not ASCII, so each byte becomes its own @. Status 2 reports source bytes that
    // were bad in their own encoding, as opposed to 3 for a character the target lacks.
    EXPECT_EQ(ascii.GetBytes(out, UTF8()), 2);
    EXPECT_EQ(out, Bytes("caf@@"));
}

TEST(GStringTest, AssignmentSharesTheEncoding)
{
    GString a = GString::FromUTF8("x");
    // Other objects may hold the shared UTF-8 encoding too, so the test compares against this
    // starting count and not against a fixed number. The text a is already included in it.
    int refs = UTF8()->GetRefCount();
    {
        GString b(a);
        EXPECT_EQ(UTF8()->GetRefCount(), refs + 1);
        GString c;
        c = b;
        EXPECT_EQ(UTF8()->GetRefCount(), refs + 2);
        GString& self = c;
        // Dropping the old text before taking the new one would destroy the source here.
        c = self; // self-assignment keeps the text and the count
        EXPECT_EQ(c, a);
        // The number is stored as ASCII, so c gives up its reference to the UTF-8 encoding and
        // just b still adds one.
        c.Assign(7);
        EXPECT_EQ(UTF8()->GetRefCount(), refs + 1);
        EXPECT_EQ(c.GetEncoding(), ASCII());
    }
    EXPECT_EQ(UTF8()->GetRefCount(), refs);

    GBuffer bytes = Bytes("new");
    GString s("old");
    // The move exchanges the buffers: s gets "new" and the caller's buffer is left with "old".
    s.Assign(std::move(bytes), UTF8());
    EXPECT_EQ(s.GetBuffer(), Bytes("new"));
    EXPECT_EQ(bytes, Bytes("old"));
}

TEST(GStringTest, NumberAssignments)
{
    GString s;
    // For an integer the second argument is the least number of digits, filled with zeros on the
    // left.
    s.Assign(7, 3);
    EXPECT_EQ(s.GetBuffer(), Bytes("007"));
    s.Assign(0.5);
    EXPECT_EQ(s.GetBuffer(), Bytes("0.5"));
    // For a double the second argument is the number of decimal places, so 1.23456 gives 1.23.
    s.Assign(1.23456, 2);
    EXPECT_EQ(s.GetBuffer(), Bytes("1.23"));
    // The largest 32-bit unsigned value; going through a signed int would print -1.
    s.Assign(4294967295u);
    EXPECT_EQ(s.GetBuffer(), Bytes("4294967295"));
    // The pattern yields 2.00, and then the trailing zeros and the bare point are removed.
    s.Assign(GBuffer("%.2f"), 2.0);
    EXPECT_EQ(s.GetBuffer(), Bytes("2"));
    EXPECT_EQ(s.GetEncoding(), ASCII());
}

// ---- Conversion -----------------------------------------------------------------

TEST(GStringTest, GetBytesReportsTheStatus)
{
    // Status 1 is a complete conversion, 3 means that a character missing in the target became @,
    // and 4 means that no output was produced. The last applies to a null target and to a UTF-8
    // sequence cut off after its lead byte C3.
    struct Case
    {
        const char* what;
        GString text;
        GEncoding* target;
        GBuffer out;
        int status;
    } cases[] = {
        {"own encoding copies", GString("abc"), ASCII(), Bytes("abc"), 1},
        {"ascii to utf16", GString("ab"), Unicode(), Units({'a', 'b'}), 1},
        {"utf8 to ascii substitutes", GString::FromUTF8("\xC3\xA9"), ASCII(), Bytes("@"), 3},
        {"utf8 to winansi", GString::FromUTF8("\xE2\x82\xAC"), GWinAnsiEncoding::GetInstance(), Bytes({0x80}),
         1},
        {"utf16 to shift-jis", U16({0x3042}), GPlatformEncoding::GetShiftJISEncoding(), Bytes({0x82, 0xA0}),
         1},
        {"bad utf8 to utf16", GString("\xC3", UTF8()), Unicode(), GBuffer(), 4},
        {"null target", GString("a"), nullptr, GBuffer(), 4},
    };
    for (const Case& c : cases)
    {
        GBuffer out;
        EXPECT_EQ(c.text.GetBytes(out, c.target), c.status) << c.what;
        EXPECT_EQ(Hex(out), Hex(c.out)) << c.what;
    }
    EXPECT_EQ(GString("ab").GetBytes(Unicode()), Units({'a', 'b'}));
}

TEST(GStringTest, CharCodes)
{
    GTable<GCharCode> codes;
    // One code per character, not per byte: "a" and the euro sign give two codes.
    ASSERT_TRUE(GString::FromUTF8("a\xE2\x82\xAC").GetCharCodes(codes, UTF8()));
    ASSERT_EQ(codes.GetCount(), 2);
    // The bytes E2 82 AC are packed with the first one highest.
    EXPECT_EQ(codes[1].GetValue(), 0xE282ACu);
    ASSERT_TRUE(GString("ab").GetCharCodes(codes, Unicode()));
    ASSERT_EQ(codes.GetCount(), 2);
    EXPECT_EQ(codes[0].GetValue(), 0x61u);
    // In UTF-16 the letter has the same value as in ASCII but takes two bytes, so value and length
    // have to be checked separately.
    EXPECT_EQ(codes[0].GetLength(), 2);
    // Incomplete conversion: no codes.
    EXPECT_FALSE(GString::FromUTF8("\xC3\xA9").GetCharCodes(codes, ASCII()));
    // The two codes from the call before must be gone after the failure.
    EXPECT_EQ(codes.GetCount(), 0);
    // No text counts as success with zero codes, so callers have to use the return value to tell
    // it from a failure.
    EXPECT_TRUE(GString().GetCharCodes(codes, ASCII()));
    EXPECT_EQ(codes.GetCount(), 0);
}

TEST(GStringTest, ConvertToUnicodeStaysUnicode)
{
    GString s = GString::FromUTF8("\xC3\xA9t\xC3\xA9");
    s.ConvertToUnicode();
    EXPECT_EQ(s.GetEncoding(), Unicode());
    EXPECT_EQ(s.GetBuffer(), Units({0xE9, 't', 0xE9}));
    // A second call must notice that the text is already UTF-16; decoding those bytes once more
    // would garble them.
    s.ConvertToUnicode();
    EXPECT_EQ(s.GetBuffer(), Units({0xE9, 't', 0xE9}));
}

TEST(GStringTest, Normalize)
{
    // The letter e and the combining acute U+0301 join to U+00E9. The ligature U+FB01 stays,
    // because the composition is canonical and does not break up compatibility characters.
    GString s = U16({'e', 0x301, 'x', 0xFB01});
    s.Normalize();
    EXPECT_EQ(Hex(s.GetBuffer()), Hex(Units({0xE9, 'x', 0xFB01})));
    // CC 8A is the combining ring U+030A, which joins with A to U+00C5. The result is UTF-16
    // although the input was UTF-8.
    GString decomposed = GString::FromUTF8("A\xCC\x8A");
    decomposed.Normalize();
    EXPECT_EQ(decomposed.GetEncoding(), Unicode());
    EXPECT_EQ(decomposed.GetBuffer(), Units({0xC5}));
}

TEST(GStringTest, CaseMappingIgnoresTheProcessLocale)
{
    // The mapping goes one character to one character, so the length never changes in these cases.
    // That is why the sharp s, 0xDF, stays as it is in upper case instead of becoming two letters.
    struct Case
    {
        const char* what;
        GString text;
        GBuffer lower;
        GBuffer upper;
    } cases[] = {
        {"ascii", GString("MiXed 1"), Units({'m', 'i', 'x', 'e', 'd', ' ', '1'}),
         Units({'M', 'I', 'X', 'E', 'D', ' ', '1'})},
        // Dotted capital I and dotless i map one-to-one; no Turkish rules.
        {"i", GString("iI"), Units({'i', 'i'}), Units({'I', 'I'})},
        {"latin1", U16({0xC9, 0xE9, 0xDF}), Units({0xE9, 0xE9, 0xDF}), Units({0xC9, 0xC9, 0xDF})},
        {"greek", U16({0x391, 0x3C9}), Units({0x3B1, 0x3C9}), Units({0x391, 0x3A9})},
        {"cyrillic", U16({0x416, 0x436}), Units({0x436, 0x436}), Units({0x416, 0x416})},
        // Deseret (outside the BMP) maps as a whole surrogate pair.
        {"deseret", U16({0xD801, 0xDC00, 0xD801, 0xDC28}), Units({0xD801, 0xDC28, 0xD801, 0xDC28}),
         Units({0xD801, 0xDC00, 0xD801, 0xDC00})},
        {"lone surrogate", U16({0xD800, 'A'}), Units({0xD800, 'a'}), Units({0xD800, 'A'})},
    };
    for (const Case& c : cases)
    {
        // ToLower and ToUpper work in place, so each gets its own copy of the case text.
        GString lower = c.text;
        lower.ToLower();
        EXPECT_EQ(Hex(lower.GetBuffer()), Hex(c.lower)) << c.what;
        EXPECT_EQ(lower.GetEncoding(), Unicode()) << c.what;
        GString upper = c.text;
        upper.ToUpper();
        EXPECT_EQ(Hex(upper.GetBuffer()), Hex(c.upper)) << c.what;
    }
    // Neither an object without text nor an empty one is converted: the first keeps no encoding
    // and the second stays ASCII.
    GString none;
    none.ToUpper();
    EXPECT_EQ(none.GetEncoding(), nullptr);
    GString empty("");
    empty.ToUpper();
    EXPECT_EQ(empty.GetEncoding(), ASCII());
}

// ---- Comparison and hashing ---------------------------------------------------

TEST(GStringTest, EqualityAndHashAcrossEncodings)
{
    GString ascii("abc");
    GString utf16 = U16({'a', 'b', 'c'});
    GString utf8 = GString::FromUTF8("abc");
    EXPECT_TRUE(ascii == utf16);
    EXPECT_TRUE(utf8 == utf16);
    EXPECT_EQ(ascii.Hash(), utf16.Hash());
    EXPECT_EQ(utf8.Hash(), utf16.Hash());
    // The hash is that of the UTF-16 bytes, whatever encoding the text is stored in. Equal texts
    // must hash alike, or a hash table would miss a key given in another encoding.
    EXPECT_EQ(utf16.Hash(), Units({'a', 'b', 'c'}).Hash());
    EXPECT_FALSE(ascii == GString("abd"));
    EXPECT_TRUE(ascii != GString("ab"));

    // The same letter as C3 A9 in UTF-8, as the unit 0x00E9 and as the single byte E9 in WinAnsi.
    GString e1 = GString::FromUTF8("\xC3\xA9");
    GString e2 = U16({0xE9});
    GString e3("\xE9", 1, GWinAnsiEncoding::GetInstance());
    EXPECT_TRUE(e1 == e2);
    EXPECT_TRUE(e2 == e3);
    EXPECT_EQ(e1.Hash(), e3.Hash());
    // Comparing does not convert the operands.
    EXPECT_EQ(e1.GetEncoding(), UTF8());
    EXPECT_EQ(e3.GetEncoding(), GWinAnsiEncoding::GetInstance());
}

TEST(GStringTest, CompareIsStorageOrderOfUTF16)
{
    // The UTF-16 bytes are compared in the order they are stored, and a text that is a prefix of
    // the other comes first. This gives a stable order for sorting but not the order of the code
    // points. Results are exactly -1, 0 or 1.
    struct Case
    {
        GString a;
        GString b;
        int expected;
    } cases[] = {
        {GString("ab"), GString("abc"), -1},
        {GString("abc"), GString("ab"), 1},
        {GString("b"), U16({'a', 'z'}), 1},
        {GString("same"), GString::FromUTF8("same"), 0},
        {GString(), GString(""), 0},
        // Low byte first: U+0100 (00 01) sorts before U+0041 (41 00).
        {U16({0x100}), U16({0x41}), -1},
        {U16({0x41}), U16({0x100}), 1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.a.Compare(c.b), c.expected) << Hex(c.a.GetBuffer()) << " vs " << Hex(c.b.GetBuffer());
        // The operator must agree with Compare, otherwise sorted containers and explicit
        // comparisons would disagree.
        EXPECT_EQ(c.a < c.b, c.expected < 0);
    }
}

TEST(GStringTest, IsLessNoCase)
{
    // Both sides are compared as if in lower case. Texts that differ just in case are not less in
    // either direction, as sorting requires. U+0100 becomes U+0101, stored as 01 01, which comes
    // before 61 00 for the letter a. The Deseret pair D801 DC00 becomes D801 DC28, so it equals
    // the first pair it is set against and is less than D801 DC29.
    struct Case
    {
        GString a;
        GString b;
        bool less;
    } cases[] = {
        {GString("apple"), GString("BANANA"), true},
        {GString("APPLE"), GString("banana"), true},
        {GString("Banana"), GString("apple"), false},
        {GString("abc"), GString("ABC"), false},
        {GString("ABC"), GString("abc"), false},
        {GString("AB"), GString("abc"), true},
        {GString("abc"), GString("AB"), false},
        {U16({0xC9}), U16({0xE9, 'a'}), true},
        {U16({0x100}), GString("A"), true}, // storage order after lower-casing
        {GString(), GString("a"), true},
        {GString("a"), GString(), false},
        {U16({0xD801, 0xDC00}), U16({0xD801, 0xDC28}), false},
        {U16({0xD801, 0xDC00}), U16({0xD801, 0xDC29}), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.a.IsLessNoCase(c.b), c.less) << Hex(c.a.GetBuffer()) << " vs " << Hex(c.b.GetBuffer());

    // The lower-casing happens on copies; the operand keeps its letters and its encoding.
    GString a("MIXED");
    a.IsLessNoCase(GString("x"));
    EXPECT_EQ(a.GetBuffer(), Bytes("MIXED"));
    EXPECT_EQ(a.GetEncoding(), ASCII());
}

// ---- Concatenation and editing --------------------------------------------------

TEST(GStringTest, Append)
{
    // Empty UTF-8 text takes the appended ASCII text as it is.
    GString s("", UTF8());
    s += GString("abc");
    EXPECT_EQ(s.GetEncoding(), ASCII());
    EXPECT_EQ(s.GetBuffer(), Bytes("abc"));
    // Same encoding: bytes appended.
    s += GString("def");
    EXPECT_EQ(s.GetEncoding(), ASCII());
    EXPECT_EQ(s.GetBuffer(), Bytes("abcdef"));
    // Nothing to append changes nothing.
    s += GString();
    s += GString("", UTF8());
    EXPECT_EQ(s.GetBuffer(), Bytes("abcdef"));
    // Mixed: the result is UTF-16.
    s += U16({0x20AC});
    EXPECT_EQ(s.GetEncoding(), Unicode());
    EXPECT_EQ(s, GString::FromUTF8("abcdef\xE2\x82\xAC"));
    // Once the text is UTF-16, an appended text in another encoding is converted to match.
    s += GString::FromUTF8("\xC3\xA9");
    EXPECT_EQ(s, GString::FromUTF8("abcdef\xE2\x82\xAC\xC3\xA9"));

    // The encodings decide, not the characters: x would be valid UTF-8 as well, yet joining UTF-8
    // with ASCII gives UTF-16.
    GString mixed = GString::FromUTF8("\xC3\xA9") + GString("x");
    EXPECT_EQ(mixed.GetEncoding(), Unicode());
    EXPECT_EQ(mixed.GetBuffer(), Units({0xE9, 'x'}));
    GString self("ab");
    // Source and target are the same buffer here, so growing it must not lose the bytes still to
    // be copied.
    self += self;
    EXPECT_EQ(self.GetBuffer(), Bytes("abab"));
    GString none;
    // An object without text takes over the encoding of what is appended, just as empty text does.
    none += GString::FromUTF8("z");
    EXPECT_EQ(none.GetEncoding(), UTF8());
}

TEST(GStringTest, InsertEraseMid)
{
    GString s("hello");
    // Position 9 is past the end of the five characters, so nothing is inserted, but the text has
    // still been converted to UTF-16.
    s.Insert(9, static_cast<unsigned short>('!'));
    EXPECT_EQ(s, GString("hello"));
    EXPECT_EQ(s.GetEncoding(), Unicode());
    // A position equal to the length is valid and appends.
    s.Insert(5, static_cast<unsigned short>('!'));
    EXPECT_EQ(s, GString("hello!"));
    s.Insert(0, GString::FromUTF8("\xC2\xA1"));
    EXPECT_EQ(s, GString::FromUTF8("\xC2\xA1hello!"));
    // The inverted exclamation mark takes two bytes in UTF-8 but one unit in UTF-16, so erasing
    // one unit removes it whole.
    s.Erase(0, 1);
    EXPECT_EQ(s, GString("hello!"));
    // The second argument is a count, not an end position: three units from position 1 remove
    // "ell" from "hello!".
    s.Erase(1, 3);
    EXPECT_EQ(s, GString("ho!"));

    GString five("abcde");
    // A count of -1, also the default, means the rest of the text. Other counts are cut at the
    // end, so Mid(3, 10) of five characters gives two, and zero or -2 gives empty text.
    EXPECT_EQ(five.Mid(2, -1), GString("cde"));
    EXPECT_EQ(five.Mid(2), GString("cde"));
    EXPECT_EQ(five.Mid(1, 2), GString("bc"));
    EXPECT_EQ(five.Mid(3, 10), GString("de"));
    EXPECT_TRUE(five.Mid(7, 1).IsEmpty());
    // Even an empty result past the end carries the UTF-16 encoding.
    EXPECT_EQ(five.Mid(7, 1).GetEncoding(), Unicode());
    EXPECT_TRUE(five.Mid(5, 1).IsEmpty());
    EXPECT_TRUE(five.Mid(1, 0).IsEmpty());
    EXPECT_TRUE(five.Mid(1, -2).IsEmpty());
}

TEST(GStringTest, ReplaceAllAndReplaceChar)
{
    GString s("aaa");
    GString what("a");
    GString with = GString::FromUTF8("ab");
    // The replacement contains the searched letter, so the search must go on behind the inserted
    // text. Looking at it again would never come to an end.
    EXPECT_TRUE(s.ReplaceAll(0, what, with));
    EXPECT_EQ(s, GString("ababab"));
    // The arguments are left as they were.
    EXPECT_EQ(what.GetEncoding(), ASCII());
    EXPECT_EQ(with.GetEncoding(), UTF8());

    GString t("x-y-z");
    // The search starts at position 2, so the dash at 1 stays and the one at 3 is removed.
    EXPECT_TRUE(t.ReplaceAll(2, GString("-"), GString("")));
    EXPECT_EQ(t, GString("x-yz"));
    // Empty search text matches nothing here, and false means that no match was found and the text
    // is unchanged.
    EXPECT_FALSE(t.ReplaceAll(0, GString(""), GString("q")));
    EXPECT_FALSE(t.ReplaceAll(0, GString("none"), GString("q")));
    EXPECT_EQ(t, GString("x-yz"));

    GString u("banana");
    EXPECT_TRUE(u.ReplaceChar(2, 'a', 'o'));
    EXPECT_EQ(u, GString("banono"));
    // The return value tells whether the character was found, not whether the text changed.
    EXPECT_TRUE(u.ReplaceChar(0, 'o', 'o'));
    EXPECT_EQ(u, GString("banono"));
    EXPECT_FALSE(u.ReplaceChar(0, 'z', 'y'));
}

// ---- Searching ------------------------------------------------------------------

TEST(GStringTest, Searching)
{
    // The positions used below are a 0, b 1, é 2, c 3, a 4, b 5. The literal is split because the
    // c would otherwise be read as part of the hexadecimal escape.
    GString s = GString::FromUTF8("ab\xC3\xA9"
                                  "cab");
    EXPECT_EQ(s.Find(GString("ab")), 0);
    // Searching a non-const text converts it to UTF-16 as a side effect.
    EXPECT_EQ(s.GetEncoding(), Unicode());
    EXPECT_EQ(s.Find(GString("ab"), 1), 4);
    EXPECT_EQ(s.Find(GString::FromUTF8("\xC3\xA9")), 2);
    EXPECT_EQ(s.Find(GString("zz")), -1);
    EXPECT_EQ(s.Find(GString("")), 0);
    // Empty search text is reported at 0 even when the start is 3, so the start is no lower bound
    // for the result.
    EXPECT_EQ(s.Find(GString(), 3), 0);
    EXPECT_EQ(s.FindChar('b'), 1);
    EXPECT_EQ(s.FindChar('b', 2), 5);
    EXPECT_EQ(s.FindChar('q'), -1);
    // The search runs backwards from the given position: from 5 it meets the a at 4, from 3 it
    // gets back to the one at 0.
    EXPECT_EQ(s.FindLastChar('a', 5), 4);
    EXPECT_EQ(s.FindLastChar('a', 3), 0);
    const unsigned short set[] = {'c', 0xE9};
    EXPECT_EQ(s.FindFirstOf(set, 2), 2);
    // The arguments are the set, its size and the start position. From 3 on, the c is the first
    // member.
    EXPECT_EQ(s.FindFirstOf(set, 2, 3), 3);
    EXPECT_EQ(s.FindFirstNotOf('a'), 1);
    const unsigned short ab[] = {'a', 'b'};
    EXPECT_EQ(s.FindFirstNotOf(ab, 2), 2);
    // With an empty set no character is excluded, so the start position itself is the answer.
    EXPECT_EQ(s.FindFirstNotOf(ab, 0, 3), 3);
    EXPECT_TRUE(s.StartsWith(GString("ab")));
    EXPECT_TRUE(s.StartsWith(GString()));
    EXPECT_FALSE(s.StartsWith(GString("b")));
    EXPECT_TRUE(s.EndsWith(GString::FromUTF8("cab")));
    EXPECT_TRUE(s.EndsWith(GString("")));
    EXPECT_FALSE(s.EndsWith(GString("ca")));
}

// The const searching operations give the same answers without converting.
TEST(GStringTest, ConstSearchesDoNotWrite)
{
    // The text stays in UTF-8, yet positions still count UTF-16 units: the last b is at 5,
    // although it is byte 6 of the buffer.
    const GString s = GString::FromUTF8("ab\xC3\xA9"
                                        "cab");
    const unsigned short set[] = {'c', 0xE9};
    EXPECT_EQ(s.Find(GString("ab"), 1), 4);
    EXPECT_EQ(s.FindChar('b', 2), 5);
    EXPECT_EQ(s.FindLastChar('a', 5), 4);
    EXPECT_EQ(s.FindFirstOf(set, 2), 2);
    EXPECT_EQ(s.FindFirstNotOf('a'), 1);
    // From position 2 the é and the c are both in the set, so the a at 4 is the first one outside
    // it.
    EXPECT_EQ(s.FindFirstNotOf(set, 2, 2), 4);
    EXPECT_TRUE(s.StartsWith(GString("ab")));
    EXPECT_TRUE(s.EndsWith(GString("cab")));
    EXPECT_EQ(s.Mid(2, 2), GString::FromUTF8("\xC3\xA9"
                                             "c"));
    EXPECT_EQ(s.GetEncoding(), UTF8());
    EXPECT_EQ(s.GetBuffer(), Bytes({'a', 'b', 0xC3, 0xA9, 'c', 'a', 'b'}));
}

// A shared constant read by several threads at once: reading never converts
// or writes it, whatever encoding it is in.
TEST(GStringTest, SharedConstantsAreReadWithoutWriting)
{
    const GString utf8Constant = GString::FromUTF8("shared \xE2\x82\xAC text");
    GString prepared = GString::FromUTF8("shared \xE2\x82\xAC text");
    prepared.ConvertToUnicode();
    const GString& unicodeConstant = prepared;
    // The addresses are kept to show afterwards that no reader replaced a buffer, which comparing
    // the contents alone would not reveal.
    const char* utf8Bytes = utf8Constant.GetBuffer().GetData();
    const char* unicodeBytes = unicodeConstant.GetBuffer().GetData();

    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < 200; ++i)
                {
                    for (const GString* s : {&utf8Constant, &unicodeConstant})
                    {
                        // The euro sign is a single unit at 7, so "text" starts at 9 in both
                        // constants, while in the UTF-8 bytes it starts at 11. The hash of both
                        // must match that of the UTF-16 constant.
                        if (s->Find(GString("text")) != 9 || !s->StartsWith(GString("shared")) ||
                            s->FindChar(0x20AC) != 7 || !(s->Mid(0, 6) == GString("shared")) ||
                            s->Hash() != unicodeConstant.Hash() || !(*s == utf8Constant))
                            ++failures;
                    }
                }
            });
    // The threads refer to locals of this test, so they have to finish before the checks below and
    // before the function returns.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(utf8Constant.GetEncoding(), UTF8());
    EXPECT_EQ(utf8Constant.GetBuffer().GetData(), utf8Bytes);
    EXPECT_EQ(unicodeConstant.GetBuffer().GetData(), unicodeBytes);
}

// ---- Numbers and placeholders ---------------------------------------------------

TEST(GStringTest, Numbers)
{
    // Parsing stops at the first character that does not belong to the number; leading spaces and
    // a sign are accepted.
    EXPECT_EQ(GString("12abc").ToInt(), 12);
    EXPECT_EQ(GString("  -7").ToInt32(), -7);
    EXPECT_EQ(GString("9000000000").ToInt64(), 9000000000LL);
    EXPECT_DOUBLE_EQ(U16({'2', '.', '5'}).ToDouble(), 2.5);
    // Text without a number gives 0, so the result alone does not tell it from a real "0".
    EXPECT_EQ(GString("none").ToInt(), 0);
    EXPECT_EQ(GString().ToInt(), 0);
    EXPECT_DOUBLE_EQ(GString().ToDouble(), 0.0);
}

TEST(GStringTest, Format)
{
    GString x("x");
    GString y = GString::FromUTF8("y");
    // %1 is the first argument, and each %s takes the next one on a count of its own, so "%2 %s"
    // gives "y x". A placeholder with no argument, such as %3 or a third %s, stays as written. %%
    // is no escape: in "%%1" the first sign is copied and %1 is replaced.
    struct Case
    {
        const char* pattern;
        const char* expected;
    } cases[] = {
        {"%1-%2", "x-y"},       {"%2%1", "yx"},   {"%s and %s", "x and y"},
        {"%2 %s", "y x"},       {"%3", "%3"},     {"%0 %1", "%0 x"},
        {"%s %s %s", "x y %s"}, {"end%", "end%"}, {"%%1", "%x"},
        {"%1%1", "xx"},         {"%q", "%q"},     {"", ""},
    };
    for (const Case& c : cases)
    {
        // Format replaces the pattern inside the object itself, so each case needs a new one.
        GString s(c.pattern);
        s.Format(x, y);
        EXPECT_EQ(s, GString(c.expected)) << c.pattern;
        EXPECT_EQ(s.GetEncoding(), Unicode()) << c.pattern;
    }
    // Inserted text is not scanned again.
    GString s("%1 %2");
    // Scanning an inserted %2 again would give "b b" instead of "%2 b".
    s.Format(GString("%2"), GString("b"));
    EXPECT_EQ(s, GString("%2 b"));

    GString one("[%1]");
    one.Format(GString::FromUTF8("\xE2\x82\xAC"));
    EXPECT_EQ(one, GString::FromUTF8("[\xE2\x82\xAC]"));
    GString three("%3%2%1");
    three.Format(GString("a"), GString("b"), GString("c"));
    EXPECT_EQ(three, GString("cba"));
    GString list("%1%2%3%4");
    GString a("a"), b("b"), c("c"), d("d");
    // In the form that takes pointers, the null at the end adds no text.
    list.Format(&a, &b, &c, &d, static_cast<const GString*>(nullptr));
    EXPECT_EQ(list, GString("abcd"));
    GTable<const GString*> table;
    // The position in the table decides: b is appended first, so the first %s takes it.
    table.Append(&b);
    table.Append(&a);
    GString fromTable("%s%s");
    fromTable.Format(table);
    EXPECT_EQ(fromTable, GString("ba"));
}

TEST(GStringTest, CountPlaceholders)
{
    // Counts %s and % followed by a digit from 1 to 9, with no regard to whether arguments exist.
    // %0, %% and a sign at the end do not count, but in "%%1" the second sign starts a
    // placeholder, so the result is 1.
    struct Case
    {
        const char* text;
        int count;
    } cases[] = {
        {"%1 %2", 2}, {"%s%s", 2}, {"%0 %%", 0}, {"%%1", 1}, {"100%", 0}, {"%9%a", 1}, {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GString(c.text).CountPlaceholders(), c.count) << c.text;
}
} // namespace
