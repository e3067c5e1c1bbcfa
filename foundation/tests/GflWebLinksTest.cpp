// Web links: the packed parameter dictionary survives the way out and back,
// and the addresses carry the standard parameters of the installed program.

#include <string>

#include <gtest/gtest.h>

#include "foundation/core/GBuffer.h"
#include "foundation/prefs/GStringManager.h"
#include "foundation/system/GflApplicationInfo.h"
#include "foundation/system/GflWebLinks.h"
#include "foundation/text/GASCIIEncoding.h"
#include "foundation/text/GString.h"
#include "foundation/text/GUTF8Encoding.h"
#include "support/FoundationTest.h"
#include "support/StringTestSupport.h"
#include "foundation/text/GStdStringBridge.h"

namespace
{
using string_test::Utf8;

using Parameters = GflWebLinks::Parameters;

std::string Std(const GBuffer& bytes)
{
    return ToStdString(bytes);
}

// Returns a marker for an absent key, so a test can tell it from a key whose value is empty.
std::string Value(const Parameters& parameters, const char* key)
{
    GString value;
    if (!GflWebLinks::GetParameter(parameters, GBuffer(key), value))
        return "<missing>";
    return Utf8(value);
}

class WebLinksTest : public FoundationTest
{
protected:
    void SetUp() override
    {
        // These values come back as the standard parameters checked in
        // AddressesCarryTheStandardParameters, among them the code "QCV", the version pair 26 and
        // 1100, the flavor 4 and the build number 26110222.
        GflApplicationInfo::SetInstance(new GflApplicationInfo(
            GBuffer("Velmora Quarlex Corvane"), GBuffer("Quarlex Corvane"), GBuffer("QuarlexCorvane"),
            GBuffer("com.velmora.QuarlexCorvane"), GBuffer("QCV"), 26, 1100, 4, 0, 26110222, 1, GString("")));
    }
    void TearDown() override { GflApplicationInfo::SetInstance(nullptr); }

    // The dictionary packed into an address.
    static Parameters Unpack(const GString& address)
    {
        const std::string text = Utf8(address);
        const std::string prefix = std::string(GflWebLinks::GetBaseAddress()) + "?param=";
        // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
        // function that returns the dictionary. What follows the prefix is taken whole as the
        // packed text.
        EXPECT_EQ(text.compare(0, prefix.size(), prefix), 0) << text;
        Parameters parameters;
        EXPECT_TRUE(GflWebLinks::DecodeParameters(parameters, GBuffer(text.substr(prefix.size()).c_str())));
        return parameters;
    }
};
} // namespace

// Sends a dictionary with awkward contents through encoding and decoding. Tabs, quotes,
// backslashes and newlines would break a text format that does not escape them, and the non-ASCII
// values show that the characters survive as UTF-8.
TEST_F(WebLinksTest, PackedDictionariesComeBackUnchanged)
{
    Parameters parameters;
    GflWebLinks::SetParameter(parameters, GBuffer("plain"), GString("value"));
    GflWebLinks::SetParameter(parameters, GBuffer("escapes"),
                              GString::FromUTF8("tab\there \"quoted\" back\\slash\nline"));
    GflWebLinks::SetParameter(parameters, GBuffer("unicode"), GString::FromUTF8("Grüße € 日本"));
    GflWebLinks::SetParameter(parameters, GBuffer("empty"), GString(""));
    for (int i = 0; i < 40; ++i) // enough entries to grow the table
    {
        // Gives the keys "k0" to "k39", all different, so the loop adds 40 entries to the four
        // above.
        std::string key = std::to_string(i);
        key.insert(0, 1, 'k');
        GflWebLinks::SetParameter(parameters, GBuffer(key.c_str()), GString(i));
    }

    GBuffer packed;
    ASSERT_TRUE(GflWebLinks::EncodeParameters(parameters, packed));
    const std::string hex = Std(packed);
    // The first byte, 78, announces deflate with a 32 KB window; the second, da, marks the
    // strongest compression. The digits are lower case.
    EXPECT_EQ(hex.compare(0, 4, "78da"), 0) << "zlib header of level 9";
    EXPECT_EQ(hex.find('>'), std::string::npos);
    // With nothing but hexadecimal digits the packed text can stand in an address without percent
    // escapes.
    EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);

    Parameters back;
    GflWebLinks::SetParameter(back, GBuffer("stale"), GString("x")); // cleared first
    ASSERT_TRUE(GflWebLinks::DecodeParameters(back, packed));
    // Equal counts, together with finding every original entry below, prove both dictionaries the
    // same. Had "stale" survived, there would be 45 entries instead of 44.
    EXPECT_EQ(back.GetCount(), parameters.GetCount());
    for (const auto& entry : parameters)
    {
        const GString* value = back.FindValue(entry.GetKey());
        ASSERT_NE(value, nullptr) << Std(entry.GetKey());
        EXPECT_EQ(Utf8(*value), Utf8(entry.GetValue())) << Std(entry.GetKey());
    }

    // An empty dictionary packs and unpacks too.
    Parameters empty;
    // Both outputs are reused: packed still has the earlier text and back its 44 entries, so
    // success also shows that each call replaces the old content.
    ASSERT_TRUE(GflWebLinks::EncodeParameters(empty, packed));
    ASSERT_TRUE(GflWebLinks::DecodeParameters(back, packed));
    EXPECT_EQ(back.GetCount(), 0);
}

TEST_F(WebLinksTest, TextsThatAreNoPackedDictionaryFail)
{
    Parameters good;
    GflWebLinks::SetParameter(good, GBuffer("a"), GString("b"));
    GBuffer packed;
    ASSERT_TRUE(GflWebLinks::EncodeParameters(good, packed));
    const std::string hex = Std(packed);

    // The texts fail at different stages: the first is no hexadecimal, the second decodes to bytes
    // that are no zlib stream, and the last begins correctly but breaks off halfway.
    const std::string cases[] = {
        "not hexadecimal",
        "0123456789abcdef",                // hexadecimal that does not inflate
        "", hex.substr(0, hex.size() / 2), // cut short: no complete dictionary
    };
    for (const std::string& text : cases)
    {
        Parameters parameters;
        GflWebLinks::SetParameter(parameters, GBuffer("stale"), GString("x"));
        EXPECT_FALSE(GflWebLinks::DecodeParameters(parameters, GBuffer(text.c_str()))) << text;
        // A failed decode must leave the dictionary empty, with neither the old entry nor a partly
        // read one, so a caller that goes on has no mixed data.
        EXPECT_EQ(parameters.GetCount(), 0) << text;
    }
}

TEST_F(WebLinksTest, AddressesCarryTheStandardParameters)
{
    GString address;
    // No extra parameters are passed, so everything found in the address was added by GetTopicURL
    // itself.
    GflWebLinks::GetTopicURL(address, GflWebLinks::kSupport, Parameters());
    Parameters parameters = Unpack(address);
    // The eight are the keys checked below, from "res" to "language"; a new standard parameter has
    // to be added to this count and to the one in ExtraParametersReplaceStandardOnes.
    EXPECT_EQ(parameters.GetCount(), 8);
    EXPECT_EQ(parameters.GetCapacity(), 17);
    EXPECT_EQ(Value(parameters, "res"), "support");
    EXPECT_EQ(Value(parameters, "pc"), "QCV");
    EXPECT_EQ(Value(parameters, "platform"), "unix");
    EXPECT_EQ(Value(parameters, "hi"), "26");
    EXPECT_EQ(Value(parameters, "lo"), "1100");
    EXPECT_EQ(Value(parameters, "flavor"), "4");
    EXPECT_EQ(Value(parameters, "buildnumber"), "26110222");
    EXPECT_EQ(Value(parameters, "language"), Utf8(GStringManager::GetCurrentLanguage()));
}

TEST_F(WebLinksTest, TopicTexts)
{
    struct Case
    {
        int index;
        const char* topic;
    };
    // Numbers without a topic of their own fall back to "documentation": 13, the gap between 12
    // and 14, then 15 past the end, and 0 and -3 below the start.
    const Case cases[] = {
        {1, "latestversion"},   {2, "documentation"},  {3, "htmldocumentation"},
        {4, "productmovies"},   {5, "profilelibrary"}, {6, "actionlistlibrary"},
        {7, "support"},         {8, "knowledgebase"},  {9, "reporthelp"},
        {10, "pwarn"},          {11, "dashboard"},     {12, "dashboardquestions"},
        {14, "velmorachatbot"}, {13, "documentation"}, {15, "documentation"},
        {0, "documentation"},   {-3, "documentation"},
    };
    for (const Case& c : cases)
    {
        GString address;
        GflWebLinks::GetTopicURL(address, c.index, Parameters());
        EXPECT_EQ(Value(Unpack(address), "res"), c.topic) << c.index;
    }
}

TEST_F(WebLinksTest, ExtraParametersReplaceStandardOnes)
{
    Parameters extra;
    // "language" is a standard parameter too, so this tests which of the two values wins; "custom"
    // is new and must simply be added.
    GflWebLinks::SetLanguageParameter(extra, GString("deDE"));
    GflWebLinks::SetParameter(extra, GBuffer("custom"), GString("1"));
    GString address;
    GflWebLinks::GetTopicURL(address, GflWebLinks::kDocumentation, extra);
    Parameters parameters = Unpack(address);
    EXPECT_EQ(Value(parameters, "language"), "deDE");
    EXPECT_EQ(Value(parameters, "custom"), "1");
    EXPECT_EQ(Value(parameters, "res"), "documentation");
    // Eight standard parameters plus "custom" make nine. The language was replaced in place and
    // did not add an entry.
    EXPECT_EQ(parameters.GetCount(), 9);
}

TEST_F(WebLinksTest, SubtopicsAddATopicOnlyWhenGiven)
{
    GString address;
    GflWebLinks::GetSubtopicURL(address, GflWebLinks::kKnowledgeBase, GString(""));
    EXPECT_EQ(Value(Unpack(address), "topic"), "<missing>");
    GflWebLinks::GetSubtopicURL(address, GflWebLinks::kKnowledgeBase,
                                GString::FromUTF8("Räume & \"Gruppen\""));
    // The ampersand, quotes and blanks would need escaping in a plain query string; here they
    // travel inside the packed dictionary and come back as given.
    Parameters parameters = Unpack(address);
    EXPECT_EQ(Value(parameters, "topic"), "Räume & \"Gruppen\"");
    EXPECT_EQ(Value(parameters, "res"), "knowledgebase");
}

TEST_F(WebLinksTest, DictionaryHelpers)
{
    Parameters target;
    // Built with an explicit size, so the capacity check after the merge has something other than
    // a default table to compare with.
    Parameters source(20);
    GflWebLinks::SetParameter(source, GBuffer("a"), GString("1"));
    GflWebLinks::SetParameter(source, GBuffer("b"), GString("2"));

    // An empty target becomes a copy, buckets and all.
    GflWebLinks::MergeParameters(target, source);
    EXPECT_EQ(target.GetCapacity(), source.GetCapacity());
    EXPECT_EQ(target.GetCount(), 2);

    Parameters more;
    GflWebLinks::SetParameter(more, GBuffer("b"), GString("two"));
    GflWebLinks::SetParameter(more, GBuffer("c"), GString("3"));
    // The target now has entries, so the merge goes entry by entry: "a" stays, "b" takes the newer
    // value and "c" is added.
    GflWebLinks::MergeParameters(target, more);
    EXPECT_EQ(Value(target, "a"), "1");
    EXPECT_EQ(Value(target, "b"), "two");
    EXPECT_EQ(Value(target, "c"), "3");

    GString out("stale");
    EXPECT_FALSE(GflWebLinks::GetParameter(target, GBuffer("nope"), out));
    // A failed lookup also empties the output, so a value from an earlier call cannot be mistaken
    // for the answer.
    EXPECT_TRUE(out.IsEmpty());

    const int capacity = target.GetCapacity();
    GflWebLinks::ClearParameters(target);
    EXPECT_EQ(target.GetCount(), 0);
    // Clearing removes the entries but keeps the table's size, so refilling it does not start from
    // a smaller table.
    EXPECT_EQ(target.GetCapacity(), capacity);
}
