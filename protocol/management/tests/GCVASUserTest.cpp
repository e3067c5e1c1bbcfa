#include "protocol/management/conversions/GCVASUser.h"

#include "foundation/tests/support/FoundationTest.h"
#include "foundation/text/GUTF8Encoding.h"

#include <sstream>
#include <string>

namespace
{

class GCVASUserTest : public FoundationTest
{
};

std::string UTF8(const GString& text)
{
    GBuffer bytes = text.GetBytes(GUTF8Encoding::GetInstance());
    return std::string(bytes.GetData(), bytes.GetLength());
}

// Debian's base system has the account "list" with the full name "Mailing
// List Manager".
TEST_F(GCVASUserTest, AccountFoundByLoginNameInAnyCase)
{
    for (const char* name : {"list", "LIST", "List"})
    {
        GCVASUser user{GString(name)};
        EXPECT_EQ("LIST", UTF8(user.GetLogonName())) << name;
        EXPECT_EQ("Mailing List Manager", UTF8(user.GetDisplayName())) << name;
        EXPECT_EQ("Mailing List Manager (LIST)", UTF8(user.GetDisplayText())) << name;
        EXPECT_EQ("LIST", UTF8(user.GetName())) << name;
    }
    GCVASUser user{GString("list")};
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
    EXPECT_FALSE(GCVASUser(GString("A"), GString()).Matches(GString()));
}

TEST_F(GCVASUserTest, EqualityAndLogText)
{
    GCVASUser a(GString("JDOE"), GString("John Doe"));
    EXPECT_EQ(a, GCVASUser(GString("JDOE"), GString("John Doe")));
    EXPECT_NE(a, GCVASUser(GString("JDOE"), GString("John")));
    EXPECT_EQ("JDOE", UTF8(GCVASUser(GString("JDOE"), GString()).GetDisplayText()));

    std::ostringstream log;
    log << a;
    EXPECT_EQ("\"John Doe\" (JDOE)", log.str());
}

TEST_F(GCVASUserTest, FullNameIsTheGecosTextBeforeTheFirstComma)
{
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
        EXPECT_EQ(row.fullName, UTF8(GCVASUser::FullNameFromGecos(row.gecos))) << row.gecos;
    EXPECT_TRUE(GCVASUser::FullNameFromGecos(nullptr).IsEmpty());
}

} // namespace
