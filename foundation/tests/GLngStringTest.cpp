/*
 * Checks messages that carry either a string ID or literal text plus typed arguments. Two paths
 * are followed: ToText and FromText, which must give back an equal message with an equal hash, and
 * GetText, which looks IDs up in the string tables and fills the placeholders. The tables are
 * registered once for the suite, and the current language is shared between tests, so it is reset
 * after each one. The measure test also changes the shared unit and preference modules and puts
 * them back itself.
 */
#include "foundation/errors/GLngString.h"

#include "foundation/core/GUnits.h"
#include "foundation/errors/GException.h"
#include "foundation/prefs/GPrefMemoryModule.h"
#include "foundation/prefs/GPreferences.h"
#include "foundation/prefs/GStringManager.h"
#include "foundation/text/GEncoding.h"
#include "support/FoundationTest.h"
#include "support/StringTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using string_test::FromUtf8;
using string_test::Utf8;

std::string TextForm(const GLngString& message)
{
    GString out;
    message.ToText(out);
    return Utf8(out);
}

// Asks for one named language, so there is no fallback to English as in GetText() without
// arguments. A failed lookup becomes "<fails>", which keeps it apart from a message that resolves
// to an empty text.
std::string Resolved(const GLngString& message, const char* language)
{
    GString out;
    if (!message.GetText(GString(language), out))
        return "<fails>";
    return Utf8(out);
}

// Adds the texts as plain string arguments in list order, so the first one answers %1.
GLngString WithTexts(int id, std::initializer_list<const char*> texts)
{
    GLngString message(id);
    for (const char* t : texts)
        message.AddArgument(GString(t));
    return message;
}

// Test messages in a range of their own: English and German texts.
const GStringTableEntry kEnglish[] = {
    {990001, "Moving %1 to %2"}, {990002, "Copying %1"}, {990003, "only English"}, {990004, "Unit"},
    {990005, "no placeholders"},
};
// 990003 is left out on purpose: the fallback and failure cases need an ID that English has and
// German lacks.
const GStringTableEntry kGerman[] = {
    {990001, "Verschiebe %1 nach %2"},
    {990002, "Kopiere %1"},
    {990004, "Einheit"},
};

class GLngStringTest : public FoundationTest
{
protected:
    // This static function hides the one of the base class, so the base set-up has to be called by
    // name, and before the tables are added. The entry counts 5 and 3 are passed by hand and must
    // change together with the arrays.
    static void SetUpTestSuite()
    {
        FoundationTest::SetUpTestSuite();
        GStringManager::AddBuiltInStrings(GBuffer("enUS"), "WinAnsiEncoding", kEnglish, 5, false);
        GStringManager::AddBuiltInStrings(GBuffer("deDE"), "WinAnsiEncoding", kGerman, 3, false);
    }
    // The current language is global. Without this reset, a test that ends in German would change
    // the texts the next test sees.
    void TearDown() override { GStringManager::SetCurrentLanguage(GString("enUS")); }
};
} // namespace

// The form is a head, the argument count, then the arguments, each behind a tag for its kind: s
// for a string ID, S for text, i for an integer, m for a measure, l for a nested message. Texts
// and nested messages carry their length, so their content needs no escaping.
TEST_F(GLngStringTest, TextFormsRoundTrip)
{
    GLngString nested(990002);
    nested.AddArgument(GString("x y"));
    GLngString withNested(990001);
    // The nested form "s 990002 1 S 3 x y" is 18 units long, which gives the "l 18" expected
    // below.
    withNested.AddArgument(GLngString(nested));
    withNested.AddIntArgument(-42);

    GLngString allKinds(GString("all %1 %2 %3 %4 %5"));
    allKinds.AddStringIDArgument(990004);
    allKinds.AddIntArgument(7);
    // This text looks like tagged arguments itself. It survives because the reader takes 14 units
    // by length instead of searching for the next tag.
    allKinds.AddArgument(GString("s 3 S 1 tricky"));
    allKinds.AddArgument(GLngString(GString("inner")));
    allKinds.AddMeasureArgument(12.5);

    // A default message and one with an empty literal share the form "S 0  0"; the two spaces
    // enclose the empty text.
    const struct
    {
        GLngString message;
        std::string text;
    } cases[] = {
        {WithTexts(40075, {"/a", "/b"}), "s 40075 2 S 2 /a S 2 /b"},
        {GLngString(), "S 0  0"},
        {GLngString(GString("hello world")), "S 11 hello world 0"},
        {GLngString(GString("")), "S 0  0"},
        {withNested, "s 990001 2 l 18 s 990002 1 S 3 x y i -42"},
        {allKinds, "S 18 all %1 %2 %3 %4 %5 5 s 990004 i 7 S 14 s 3 S 1 tricky l 11 S 5 inner 0 m 12.5"},
        // A character outside the Basic Multilingual Plane counts two units.
        {GLngString(FromUtf8("\xF0\x9F\x98\x80!")), "S 3 \xF0\x9F\x98\x80! 0"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(TextForm(c.message), c.text);
        GString form;
        c.message.ToText(form);
        std::unique_ptr<GLngString> back = GLngString::FromText(form);
        EXPECT_TRUE(*back == c.message) << c.text;
        // Equal messages must hash equally, or a hashed lookup would miss a message that has been
        // read back.
        EXPECT_EQ(back->Hash(), c.message.Hash()) << c.text;
    }
}

// Two kinds of bad input are kept apart. Text that merely stops early or has an unknown tag gives
// a usable message, while a length that cannot fit the remaining text throws.
TEST_F(GLngStringTest, FromTextOfOddOrBrokenText)
{
    // In "s 12 2 z i 3" the unknown z uses up one of the two announced arguments, and reading goes
    // on with i 3, so one argument remains.
    const struct
    {
        const char* text;
        bool empty;
        int id;
        int arguments;
    } lenient[] = {
        {"", true, 0, 0},
        {"x", true, 0, 0},
        {"x 5 0", true, 0, 0},
        {"s", true, 0, 0},
        {"s 12", false, 12, 0},          // ends early: no arguments
        {"s 12 99999999", false, 12, 0}, // a huge count reserves nothing and stops at the end
        {"s 12 2 z i 3", false, 12, 1},  // an unknown tag adds nothing
        {"s 12 1 i", false, 12, 1},      // the value is missing: 0
    };
    for (const auto& c : lenient)
    {
        std::unique_ptr<GLngString> message = GLngString::FromText(GString(c.text));
        ASSERT_TRUE(message) << c.text;
        EXPECT_EQ(message->IsEmpty(), c.empty) << c.text;
        EXPECT_EQ(message->GetStringID(), c.id) << c.text;
        EXPECT_EQ(message->GetArgumentCount(), c.arguments) << c.text;
    }

    // Lengths that run past the text, or are negative, are refused.
    for (const char* broken : {"S 5 ab 0", "S -1 x 0", "s 1 1 S 9 abc", "s 1 1 l 40 s 2 0", "S 2147483647 a"})
    {
        try
        {
            GLngString::FromText(GString(broken));
            // ADD_FAILURE lets the loop go on to the other broken texts, where FAIL would leave
            // the test at once.
            ADD_FAILURE() << broken;
        }
        catch (const GException& e)
        {
            EXPECT_EQ(e.GetMessageID(), 2452) << broken;
        }
    }
}

TEST_F(GLngStringTest, NestingDepthIsBounded)
{
    // Builds a leaf inside the given number of "%1" wrappers; depth 0 would be the leaf alone.
    // Moving the message into its wrapper and back avoids copying the growing chain in each round.
    auto nestedForm = [](int depth)
    {
        GLngString message(GString("leaf"));
        for (int i = 0; i < depth; ++i)
        {
            GLngString outer(GString("%1"));
            outer.AddArgument(std::move(message));
            message = std::move(outer);
        }
        GString form;
        message.ToText(form);
        return form;
    };
    // The limit itself is still accepted: kMaxTextNesting wrappers read back and resolve down to
    // "leaf", and one more throws.
    std::unique_ptr<GLngString> deepest = GLngString::FromText(nestedForm(GLngString::kMaxTextNesting));
    EXPECT_EQ(Utf8(deepest->GetText()), "leaf");
    EXPECT_THROW(GLngString::FromText(nestedForm(GLngString::kMaxTextNesting + 1)), GException);
}

// Placeholders are filled by number, not by position: "%2 %s %1 %3" with x and y gives "y x x %3".
// Here %s takes the first argument, and %3 stays because there is no third.
TEST_F(GLngStringTest, ResolutionWithPlaceholders)
{
    GLngString oneArgument(990001);
    oneArgument.AddArgument(GString("/a"));
    GLngString numbered(GString("%2 %s %1 %3"));
    numbered.AddArgument(GString("x"));
    numbered.AddArgument(GString("y"));
    // 424242 is in neither test table. As an argument it becomes empty text, whereas a missing ID
    // for the message itself makes the whole lookup fail.
    GLngString missingStringID(990002);
    missingStringID.AddStringIDArgument(424242);
    GLngString stringID(990002);
    stringID.AddStringIDArgument(990004);

    const struct
    {
        GLngString message;
        const char* language;
        std::string text;
    } cases[] = {
        {WithTexts(990001, {"/a", "/b"}), "enUS", "Moving /a to /b"},
        {WithTexts(990001, {"/a", "/b"}), "deDE", "Verschiebe /a nach /b"},
        {oneArgument, "enUS", "Moving /a to %2"},        // a placeholder without argument stays
        {GLngString(990001), "enUS", "Moving %1 to %2"}, // no arguments: every placeholder stays
        {numbered, "enUS", "y x x %3"},
        {missingStringID, "enUS", "Copying "}, // a missing string-ID argument is empty
        {stringID, "deDE", "Kopiere Einheit"},
        {GLngString(990003), "deDE", "<fails>"}, // no German text
        {GLngString(990003), "frFR", "<fails>"}, // a language without table
        {GLngString(GString("literal %1")), "frFR", "literal %1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Resolved(c.message, c.language), c.text) << c.text;
}

// The language is chosen for the message with all its nested parts, so a text never mixes two
// languages because one part is untranslated.
TEST_F(GLngStringTest, FallsBackToEnglishAsAWhole)
{
    EXPECT_TRUE(GStringManager::SetCurrentLanguage(GString("deDE")));
    EXPECT_EQ(Utf8(GLngString(990002).GetText()), "Kopiere %1");
    EXPECT_EQ(Utf8(GLngString(990003).GetText()), "only English");

    // 990002 does have a German text, but the nested 990003 does not. The result is therefore
    // "Copying only English" and not "Kopiere only English".
    GLngString mixed(990002);
    mixed.AddArgument(GLngString(990003)); // the nested ID exists only in English
    EXPECT_EQ(Utf8(mixed.GetText()), "Copying only English");

    // A language without a table: "enUS" becomes current and answers.
    EXPECT_FALSE(GStringManager::SetCurrentLanguage(GString("frFR")));
    EXPECT_EQ(Utf8(GStringManager::GetCurrentLanguage()), "enUS");
    EXPECT_EQ(Utf8(GLngString(990002).GetText()), "Copying %1");
    {
        // The scope switches to German for this block and restores the previous language at its
        // end, which the "Unit" check after the block confirms.
        GStringManager::LanguageScope german(GString("deDE"));
        EXPECT_EQ(Utf8(GLngString(990004).GetText()), "Einheit");
    }
    EXPECT_EQ(Utf8(GLngString(990004).GetText()), "Unit");
    // When the English fallback fails too, GetText() returns an empty text and does not throw.
    EXPECT_EQ(Utf8(GLngString(123456789).GetText()), ""); // nowhere
}

// Appending to an empty message takes over the other one, and appending an empty message changes
// nothing. Otherwise both sides become arguments of a new "%1%2" message.
TEST_F(GLngStringTest, AppendAndQueries)
{
    GLngString empty;
    GLngString a(990003);
    empty.Append(a);
    EXPECT_TRUE(empty == a);
    GLngString b(a);
    b.Append(GLngString());
    EXPECT_TRUE(b == a);

    GLngString joined(GString("x"));
    joined.Append(GLngString(GString("y")));
    joined.Append(GLngString(GString("z")));
    EXPECT_EQ(Utf8(joined.GetText()), "xyz");
    // The second Append wraps the first result, so x and y sit one level deeper than z. The inner
    // form is 34 units long, and each single letter such as "S 1 x 0" takes 7.
    EXPECT_EQ(TextForm(joined), "S 4 %1%2 2 l 34 S 4 %1%2 2 l 7 S 1 x 0 l 7 S 1 y 0 l 7 S 1 z 0");

    // The search goes down through nested arguments. The integer 5 does not count as an ID, so the
    // answer is 0 until a nested message brings 990004. A message with an ID of its own answers
    // with that.
    GLngString firstID(GString("%1"));
    firstID.AddIntArgument(5);
    EXPECT_EQ(firstID.GetFirstStringID(), 0);
    GLngString inner(GString("%1"));
    inner.AddStringIDArgument(990004);
    firstID.AddArgument(std::move(inner));
    EXPECT_EQ(firstID.GetFirstStringID(), 990004);
    EXPECT_EQ(GLngString(77).GetFirstStringID(), 77);

    // 0.0 and -0.0 compare equal but differ in their bits, so a hash over the raw bits would break
    // the rule that equal messages hash equally.
    GLngString zero(GString("m"));
    zero.AddMeasureArgument(0.0);
    GLngString negativeZero(GString("m"));
    negativeZero.AddMeasureArgument(-0.0);
    EXPECT_EQ(zero.Hash(), negativeZero.Hash());
    EXPECT_TRUE(zero == negativeZero);
    GLngString other(GString("m"));
    other.AddMeasureArgument(1.0);
    EXPECT_FALSE(zero == other);
    EXPECT_FALSE(GLngString(1) == GLngString(2));
    GLngString intKind(1);
    intKind.AddIntArgument(3);
    GLngString idKind(1);
    idKind.AddStringIDArgument(3);
    EXPECT_FALSE(intKind == idKind); // same value, other kind
}

// A measure is stored in points and converted when the text is resolved. The same message object
// therefore gives four different texts as the unit changes.
TEST_F(GLngStringTest, MeasuresInTheUnitCurrentWhenResolved)
{
    GPreferences::AddModule(-3, new GPrefMemoryModule, true);
    GLngString message(GString("width %1"));
    // 72 points are one inch and 2.54 cm are one inch, so this is exactly 1 cm, or 28.3465 pt
    // after rounding to four decimals.
    message.AddMeasureArgument(72.0 / 2.54);
    const struct
    {
        int unit;
        const char* text;
    } cases[] = {
        {0, "width 28.3465 pt"},
        {3, "width 1 cm"},
        {2, "width 0.3937 in"},
        {4, "width 10 mm"},
    };
    for (const auto& c : cases)
    {
        GUnits::SetUnit(c.unit);
        EXPECT_EQ(Utf8(message.GetText()), c.text);
    }
    // The text form keeps points, whatever the unit.
    EXPECT_EQ(TextForm(message), "S 8 width %1 1 m 28.346456693");
    // Unit and module are shared state. Points are set again while the module is still registered,
    // then it is removed under the number it was added with.
    GUnits::SetUnit(0);
    GPreferences::RemoveModule(-3);
}
