/*
 * Exercises regular expression calls on byte buffers and on encoded texts. The plain calls give a
 * yes or no or the replaced text; the group calls also fill a table passed in by the caller, with
 * the whole match at index 0 and the pattern's groups after it. Patterns that do not compile and
 * matches that grow too complex both end in a GSimpleException.
 */
#include <gtest/gtest.h>

#include "foundation/core/GTable.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/text/GRegExp.h"
#include "foundation/text/GString.h"
#include "support/TextTestSupport.h"

using texttest::Bytes;

namespace
{
// Match needs the whole text and Search any part of it, while MatchPartial asks whether the text
// could begin a match: after "12" an x could still follow for [0-9]+x, but in "12a" the a already
// rules [0-9]+ out.
TEST(GRegExpTest, MatchPartialAndSearch)
{
    struct Case
    {
        const char* text;
        const char* pattern;
        bool match;
        bool partial;
        bool search;
    } cases[] = {
        {"12", "[0-9]+", true, true, true},
        {"12a", "[0-9]+", false, false, true},
        {"12", "[0-9]+x", false, true, false},
        {"a12", "[0-9]+x", false, false, false},
        {"", "x*", true, true, true},
        {"ABC", "abc", false, false, false},
        {"key=value", "\\w+=\\w+", true, true, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GRegExp::Match(GBuffer(c.text), GBuffer(c.pattern)), c.match)
            << c.text << " ~ " << c.pattern;
        EXPECT_EQ(GRegExp::MatchPartial(GBuffer(c.text), GBuffer(c.pattern)), c.partial)
            << c.text << " ~ " << c.pattern;
        EXPECT_EQ(GRegExp::Search(GBuffer(c.text), GBuffer(c.pattern)), c.search)
            << c.text << " ~ " << c.pattern;
    }
}

TEST(GRegExpTest, Replace)
{
    struct Case
    {
        const char* text;
        const char* pattern;
        const char* format;
        const char* expected;
    } cases[] = {
        {"a-b-c", "-", "+", "a+b+c"},
        {"abc", "x*", "-", "abc"}, // empty matches are not replaced
        {"axxb", "x*", "-", "a-b"},
        {"john smith", "(\\w+) (\\w+)", "$2, $1", "smith, john"},
        {"abc", "b", "[$`|$&|$']", "a[a|b|c]c"},
        {"none", "z", "y", "none"},
    };
    // In the format, $1 and $2 insert groups, $& the match, and $` and $' the text before and
    // after it. For "abc" with b the replacement is [a|b|c], set between the untouched a and c.
    for (const Case& c : cases)
        EXPECT_EQ(GRegExp::Replace(GBuffer(c.text), GBuffer(c.pattern), GBuffer(c.format)),
                  GBuffer(c.expected))
            << c.text;
}

TEST(GRegExpTest, ZeroByteEndsTheTextExceptForBufferGroups)
{
    // Match and Search see just "12", so the digits match completely and ab is not found;
    // SearchGroups on a buffer reads past the zero byte.
    GBuffer text = Bytes({'1', '2', 0, 'a', 'b'});
    EXPECT_TRUE(GRegExp::Match(text, GBuffer("[0-9]+")));
    EXPECT_FALSE(GRegExp::Search(text, GBuffer("ab")));
    GTable<GBuffer> groups;
    ASSERT_TRUE(GRegExp::SearchGroups(text, "a(b)", true, groups));
    ASSERT_EQ(groups.GetCount(), 2);
    EXPECT_EQ(groups[0], GBuffer("ab"));
    EXPECT_EQ(groups[1], GBuffer("b"));
}

TEST(GRegExpTest, Groups)
{
    GTable<GString> groups;
    ASSERT_TRUE(GRegExp::MatchGroups(GString("key=value"), "(\\w+)=(\\w+)", groups));
    ASSERT_EQ(groups.GetCount(), 3);
    EXPECT_EQ(groups[0], GString("key=value"));
    EXPECT_EQ(groups[1], GString("key"));
    EXPECT_EQ(groups[2], GString("value"));
    EXPECT_EQ(groups[1].GetEncoding(), GUTF8Encoding::GetInstance());

    // A group that took no part gives an empty entry.
    ASSERT_TRUE(GRegExp::MatchGroups(GString("ac"), GBuffer("a(b)?(c)"), groups));
    // The pattern fixes the count, so the absent b keeps its slot and c stays at index 2.
    ASSERT_EQ(groups.GetCount(), 3);
    EXPECT_TRUE(groups[1].IsEmpty());
    EXPECT_EQ(groups[2], GString("c"));

    // The trailing ! prevents a match of the whole text, and the failed call empties the table
    // rather than leaving the earlier groups.
    EXPECT_FALSE(GRegExp::MatchGroups(GString("key=value!"), "(\\w+)=(\\w+)", groups));
    EXPECT_EQ(groups.GetCount(), 0);

    // Passing false ignores case, yet the group keeps the spelling of the text. Without the
    // argument, as in the next search, case counts.
    ASSERT_TRUE(GRegExp::SearchGroups(GString("ABC"), "b", false, groups));
    ASSERT_EQ(groups.GetCount(), 1);
    EXPECT_EQ(groups[0], GString("B"));
    EXPECT_FALSE(GRegExp::SearchGroups(GString("ABC"), "b", groups));
    EXPECT_TRUE(GRegExp::MatchGroups(GString("ABC"), "abc", false, groups));
    EXPECT_TRUE(GRegExp::SearchGroups(GString("xABCx"), GBuffer("a(b)c"), false, groups));
    EXPECT_EQ(groups[1], GString("B"));

    // Texts are matched as UTF-8 bytes and groups come back as UTF-8 text.
    ASSERT_TRUE(GRegExp::SearchGroups(GString::FromUTF8("pre \xE2\x82\xAC"
                                                        "42 post"),
                                      "\xE2\x82\xAC([0-9]+)", true, groups));
    // The literal is split because a hex escape takes in all hex digits that follow; unsplit, 42
    // would become part of it.
    EXPECT_EQ(groups[0], GString::FromUTF8("\xE2\x82\xAC"
                                           "42"));
    EXPECT_EQ(groups[1], GString("42"));
    // This is one character of two bytes, and a dot matches one byte, so two are needed.
    EXPECT_TRUE(GRegExp::MatchGroups(GString::FromUTF8("\xC3\xA9"), "..", groups));
}

TEST(GRegExpTest, InvalidPatterns)
{
    const char* bad[] = {"[a-", "(ab", "a{2,1}", "*"};
    for (const char* pattern : bad)
    {
        // IsValid reports a bad pattern through its result, while the calls that use one throw.
        EXPECT_FALSE(GRegExp::IsValid(GBuffer(pattern))) << pattern;
        try
        {
            GRegExp::Match(GBuffer("a"), GBuffer(pattern));
            ADD_FAILURE() << "no exception for " << pattern;
        }
        catch (const GSimpleException& e)
        {
            EXPECT_EQ(e.GetMessageID(), 40300);
        }
        GTable<GString> groups;
        // The stale entry shows that the table is emptied even when the call throws.
        groups.Append(GString("stale"));
        EXPECT_THROW(GRegExp::SearchGroups(GString("a"), pattern, true, groups), GSimpleException);
        EXPECT_EQ(groups.GetCount(), 0);
    }
    EXPECT_THROW(GRegExp::Search(GBuffer("a"), GBuffer("(")), GSimpleException);
    EXPECT_THROW(GRegExp::Replace(GBuffer("a"), GBuffer("["), GBuffer("")), GSimpleException);
    EXPECT_THROW(GRegExp::MatchPartial(GBuffer("a"), GBuffer(")")), GSimpleException);
    EXPECT_TRUE(GRegExp::IsValid(GBuffer("[a-z]+(x|y)?")));
}

// A pattern whose matching explodes is reported, not left to run.
TEST(GRegExpTest, ComplexityLimitIsAnInvalidExpression)
{
    // The nested stars can divide forty a's in exponentially many ways, and with no c in the text
    // a backtracking matcher would try them all before failing.
    std::string text(40, 'a');
    text += 'b';
    EXPECT_THROW(GRegExp::Match(GBuffer(text.c_str()), GBuffer("(a*)*c")), GSimpleException);
}
} // namespace
