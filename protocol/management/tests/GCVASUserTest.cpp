/*
 * Checks how a user is made from one name or from a login and a full name, and how it is then
 * shown, matched, compared and logged. A single name is looked up among the system's accounts, so
 * the first test passes only on a machine that has the account "list". The other tests use
 * invented names or give both parts themselves.
 */
#include "protocol/management/conversions/GCVASUser.h"
#include "foundation/text/GStdStringBridge.h"

#include "foundation/tests/support/FoundationTest.h"
#include "foundation/text/GUTF8Encoding.h"

#include <sstream>
#include <string>

namespace
{

class GCVASUserTest : public FoundationTest
{
};

// Debian's base system has the account "list" with the full name "Mailing
// List Manager".
TEST_F(GCVASUserTest, AccountFoundByLoginNameInAnyCase)
{
    for (const char* name : {"list", "LIST", "List"})
    {
        // The braces matter: with round brackets this line would declare a function that takes a
        // GString called name.
        GCVASUser user{GString(name)};
        // The login name comes out in capitals, although both the account and two of the given
        // spellings have small letters.
        EXPECT_EQ("LIST", ToStdString(user.GetLogonName(), GUTF8Encoding::GetInstance())) << name;
        EXPECT_EQ("Mailing List Manager", ToStdString(user.GetDisplayName(), GUTF8Encoding::GetInstance()))
            << name;
        EXPECT_EQ("Mailing List Manager (LIST)",
                  ToStdString(user.GetDisplayText(), GUTF8Encoding::GetInstance()))
            << name;
        EXPECT_EQ("LIST", ToStdString(user.GetName(), GUTF8Encoding::GetInstance())) << name;
    }
    GCVASUser user{GString("list")};
    // The login name matches in small and capital letters, the full name only as it is written,
    // and an empty name not at all.
    EXPECT_TRUE(user.Matches(GString("list")));
    EXPECT_TRUE(user.Matches(GString("LIST")));
    EXPECT_TRUE(user.Matches(GString("Mailing List Manager")));
    EXPECT_FALSE(user.Matches(GString("mailing list manager")));
    EXPECT_FALSE(user.Matches(GString()));

    // The full name is never looked up as a login name.
    GCVASUser byFullName{GString("mailing list manager")};
    EXPECT_TRUE(byFullName.GetLogonName().IsEmpty());
}

TEST_F(GCVASUserTest, NameWithoutAccount)
{
    GString name = GString::FromUTF8("nobody-here-\xC3\xA9");
    GCVASUser user(name);
    EXPECT_TRUE(user.GetLogonName().IsEmpty());
    // Without an account the given name becomes the display name unchanged, and GetName falls back
    // to it because the login name is empty.
    EXPECT_EQ(name, user.GetDisplayName());
    EXPECT_EQ(name, user.GetName());
    EXPECT_EQ(name, user.GetDisplayText());
    EXPECT_TRUE(user.Matches(name));
    EXPECT_FALSE(user.IsEmpty());
}

TEST_F(GCVASUserTest, EmptyUser)
{
    GCVASUser user;
    EXPECT_TRUE(user.IsEmpty());
    EXPECT_TRUE(user.Matches(GString()));
    EXPECT_FALSE(user.Matches(GString("x")));
    EXPECT_TRUE(user.GetDisplayText().IsEmpty());
    EXPECT_TRUE(GCVASUser(GString()).IsEmpty());
    // An empty name matches the empty user, but not one that has a login name and merely lacks the
    // full name.
    EXPECT_FALSE(GCVASUser(GString("A"), GString()).Matches(GString()));
}

TEST_F(GCVASUserTest, EqualityAndLogText)
{
    GCVASUser a(GString("JDOE"), GString("John Doe"));
    EXPECT_EQ(a, GCVASUser(GString("JDOE"), GString("John Doe")));
    EXPECT_NE(a, GCVASUser(GString("JDOE"), GString("John")));
    EXPECT_EQ("JDOE", ToStdString(GCVASUser(GString("JDOE"), GString()).GetDisplayText(),
                                  GUTF8Encoding::GetInstance()));

    std::ostringstream log;
    log << a;
    // The log text quotes the full name, unlike GetDisplayText, which would give it bare before
    // the login name.
    EXPECT_EQ("\"John Doe\" (JDOE)", log.str());
}

TEST_F(GCVASUserTest, FullNameIsTheGecosTextBeforeTheFirstComma)
{
    // A comma at the very start means an empty full name; the next field, "Room 1", is not taken
    // in its place.
    struct Row
    {
        const char* gecos;
        const char* fullName;
    } rows[] = {
        {"John Doe,Room 1,555-1234,555-4321,other", "John Doe"},
        {"John Doe", "John Doe"},
        {",Room 1", ""},
        {"", ""},
        {"J\xC3\xBCrgen M\xC3\xBCller,,,", "J\xC3\xBCrgen M\xC3\xBCller"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.fullName,
                  ToStdString(GCVASUser::FullNameFromGecos(row.gecos), GUTF8Encoding::GetInstance()))
            << row.gecos;
    EXPECT_TRUE(GCVASUser::FullNameFromGecos(nullptr).IsEmpty());
}

} // namespace
