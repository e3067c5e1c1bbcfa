// The LDAP text functions: names of entries and the escaped search filters.

#include "network/ldap/GNLdapNames.h"
#include "support/NetworkTestSupport.h"

#include <string>

#include <gtest/gtest.h>

using network_test::Bytes;
using network_test::Utf8;

namespace
{
// The text functions convert through the foundation's encodings.
class GNLdapNamesTest : public ::testing::Test
{
    // As a fixture member it is built before each test body runs and destroyed after it, so every
    // conversion made by U, Bytes and Utf8 in a test happens while the scope is alive.
    network_test::NetworkScope mScope;
};

GString U(const char* text)
{
    return GString::FromUTF8(text);
}

// A backslash takes the next character literally, so an escaped comma does not end the value, and
// a hex pair such as \2C becomes the character it encodes. The key matches in either case and has
// to come first in the DN. A lone "CN=Alpha" gives an empty result, while "CN=a\,b" gives "a,b".
TEST_F(GNLdapNamesTest, CommonNameFromDN)
{
    const struct
    {
        const char* mDN;
        const char* mExpected;
    } cases[] = {
        {"CN=Alpha\\,Beta,OU=Unit,DC=a,DC=b", "Alpha,Beta"},
        {"cn=alice,ou=people,dc=example,dc=com", "alice"},
        {"cn=Doe\\, John,dc=example,dc=com", "Doe, John"},
        {"cn=Doe\\2C John,dc=example,dc=com", "Doe, John"},
        {"cn=back\\\\,dc=a", "back\\"},
        {"CN=a\\,b", "a,b"},
        {"OU=x,DC=a", ""},
        {"CN=Alpha", ""},
        {"", ""},
        {"cn=,dc=a", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.mExpected, Bytes(GNLdapCommonNameFromDN(GBuffer(c.mDN)))) << c.mDN;
}

TEST_F(GNLdapNamesTest, LogonName)
{
    const struct
    {
        const char* mDN;
        const char* mUPN;
        const char* mSam;
        const char* mDomain;
        const char* mExpected;
    } cases[] = {
        {"CN=u,DC=a,DC=b", "", "user1", "D", "D\\user1"},
        {"CN=u,DC=a,DC=b", "", "user1", "", "user1@a.b"},
        {"CN=u,DC=a,DC=b", "u@x", "user1", "", "u@x"},
        {"CN=u,OU=x", "u@x", "user1", "", "u@x"},
        {"CN=u,OU=x", "", "user1", "", ""},
        {"CN=u,OU=x", "u@x", "user1", "D", ""},
        {"CN=u,DC=a,DC=b", "u@x", "user1", "D", "D\\user1"},
        {"CN=abcdc=q,DC=a", "", "s", "", "s@a"},
        {"CN=u, dc=one, dc=two", "", "s", "", "s@one.two"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.mExpected, Bytes(GNLdapLogonName(GBuffer(c.mDN), GBuffer(c.mUPN), GBuffer(c.mSam),
                                                     GBuffer(c.mDomain))))
            << c.mDN << " / " << c.mUPN << " / " << c.mDomain;
    }
}

TEST_F(GNLdapNamesTest, SearchFilter)
{
    // In the flags 1 selects groups, 2 persons, 4 cn, 8 samaccountname, 16 mail, and 32 drops the
    // surrounding asterisks. So 36 is 4 + 32 and gives "(cn=x)".
    const struct
    {
        int mFlags;
        const char* mText;
        const char* mExpected;
    } cases[] = {
        {15, "jo", "(&(|(objectClass=person)(objectClass=group))(|(cn=*jo*)(samaccountname=*jo*)))"},
        {4, "x", "(cn=*x*)"},
        {36, "x", "(cn=x)"},
        {0, "x", ""},
        {36, "a*b(c)\\", "(cn=a\\2ab\\28c\\29\\5c)"},
        {2 | 16, "m@x", "(&(objectClass=person)(mail=*m@x*))"},
        {1, "g", "(objectClass=group)"},
        {4 | 8 | 16 | 32, "v", "(|(|(cn=v)(samaccountname=v))(mail=v))"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.mExpected, Utf8(GNLdapSearchFilter(c.mFlags, U(c.mText)))) << c.mFlags << " " << c.mText;
}

TEST_F(GNLdapNamesTest, ZeroByteIsEscaped)
{
    // The array has no terminator and its length is passed along, because a plain C string would
    // end at the zero byte.
    const char bytes[] = {'a', '\0', 'b'};
    EXPECT_EQ("a\\00b", Utf8(GNLdapEscapeFilterValue(GString::FromUTF8(bytes, 3))));
}

TEST_F(GNLdapNamesTest, Combinations)
{
    // An empty operand vanishes and leaves the other one unwrapped, so callers can build a filter
    // up from nothing.
    EXPECT_EQ("(cn=x)", Utf8(GNLdapOr(GString(), U("(cn=x)"))));
    EXPECT_EQ("(cn=x)", Utf8(GNLdapAnd(U("(cn=x)"), GString())));
    EXPECT_EQ("", Utf8(GNLdapAnd(GString(), GString())));
    EXPECT_EQ("(|(a=1)(b=2))", Utf8(GNLdapOr(U("(a=1)"), U("(b=2)"))));
    // Filters given to the combinations are not escaped.
    EXPECT_EQ("(&(a=*)(b=2))", Utf8(GNLdapAnd(U("(a=*)"), U("(b=2)"))));
}

TEST_F(GNLdapNamesTest, MembershipFilters)
{
    // The backslash that already escapes the comma in the DN is itself escaped for the filter, so
    // "a\,b" becomes "a\5c,b".
    const GString dn = U("cn=Team (A)*,dc=a\\,b");
    EXPECT_EQ("(&(member=cn=Team \\28A\\29\\2a,dc=a\\5c,b)(objectClass=group))",
              Utf8(GNLdapGroupsWithMemberFilter(dn)));
    EXPECT_EQ("(&(memberOf:1.2.840.113556.1.4.1941:=cn=Team \\28A\\29\\2a,dc=a\\5c,b)(objectClass=person))",
              Utf8(GNLdapMembersOfGroupFilter(dn, true)));
    EXPECT_EQ("(&(memberOf=cn=Team \\28A\\29\\2a,dc=a\\5c,b)(objectClass=person))",
              Utf8(GNLdapMembersOfGroupFilter(dn, false)));
}
} // namespace
