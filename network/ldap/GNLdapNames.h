#pragma once

// LDAP texts without a directory: the common name and logon name of an
// account, and the search filters for account and membership searches.
// Every value put into a filter is escaped as an assertion value, so a
// caller's text can never change the filter's structure.

#include "foundation/core/GBuffer.h"
#include "foundation/text/GString.h"

// The value of the DN's first component when that is a "cn=" component
// (escapes undone), else empty.
GBuffer GNLdapCommonNameFromDN(const GBuffer& dn);
// "domain\sam" with a domain; the user principal name without one; else
// "sam@" and the DN's "dc=" values joined with ".". Empty when the DN has no
// "dc=" and there is nothing better.
GBuffer GNLdapLogonName(const GBuffer& dn, const GBuffer& userPrincipalName, const GBuffer& samAccountName,
                        const GBuffer& domain);

// Combine two filters; an empty one drops out.
GString GNLdapOr(const GString& a, const GString& b);
GString GNLdapAnd(const GString& a, const GString& b);

enum GNLdapSearchFlag
{
    kGNLdapMatchGroups = 1,
    kGNLdapMatchPersons = 2,
    kGNLdapMatchCommonName = 4,
    kGNLdapMatchAccountName = 8,
    kGNLdapMatchMail = 16,
    kGNLdapMatchExact = 32,
};

GString GNLdapSearchFilter(int flags, const GString& text);
GString GNLdapGroupsWithMemberFilter(const GString& dn);
// nested: members through nested groups too (the in-chain matching rule).
GString GNLdapMembersOfGroupFilter(const GString& dn, bool nested);

// A value escaped for a filter: "*", "(", ")", "\" and the zero byte as a
// backslash and two hexadecimal digits.
GString GNLdapEscapeFilterValue(const GString& value);
