/*
 * Derives account names from DNs and builds search filters, as functions that keep no state
 * between calls. The DN side cuts a text into components at unescaped commas, tests each prefix
 * and, for the common name, undoes the escapes. The filter side escapes each value first and only
 * then places it in a pattern or joins it with Combine, so the order of these steps must hold.
 * GString values are handled as UTF-8 bytes in between.
 */
#include "network/ldap/GNLdapNames.h"

#include "foundation/text/GStdStringBridge.h"
#include "foundation/text/GUTF8Encoding.h"

#include <string>

namespace
{
// Folds A to Z only and ignores the locale, so the bytes of multi-byte UTF-8 characters pass
// unchanged.
char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only the text is folded, so prefix must be given in lower case.
bool StartsWithNoCase(const std::string& text, size_t at, const char* prefix)
{
    for (size_t i = 0; prefix[i] != '\0'; ++i)
    {
        if (at + i >= text.size() || LowerAscii(text[at + i]) != prefix[i])
            return false;
    }
    return true;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = LowerAscii(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// One DN value with its escapes undone: a backslash keeps the character
// after it, and a backslash with two hexadecimal digits stands for that byte
// (the form directories use for commas and other specials).
std::string UnescapeDNValue(const std::string& value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i)
    {
        // A lone backslash at the end of the value has nothing to escape and is dropped.
        if (value[i] != '\\' || i + 1 >= value.size())
        {
            if (value[i] != '\\')
                out += value[i];
            continue;
        }
        const int high = HexValue(value[i + 1]);
        const int low = i + 2 < value.size() ? HexValue(value[i + 2]) : -1;
        if (high >= 0 && low >= 0)
        {
            // Bytes are added raw: "\2C" gives 2 * 16 + 12 = 44, a comma, and "\C3\A9" gives the
            // two bytes of one UTF-8 character.
            out += static_cast<char>(high * 16 + low);
            i += 2;
        }
        else
        {
            out += value[i + 1];
            ++i;
        }
    }
    return out;
}

// The end of the component starting at start: the first comma not escaped
// by a backslash, or the end of the text.
size_t ComponentEnd(const std::string& dn, size_t start)
{
    for (size_t i = start; i < dn.size(); ++i)
    {
        // Skipping one character is enough for "\2C" too, as the digit left over is never a comma.
        // After a trailing backslash the index passes the end and the size is returned.
        if (dn[i] == '\\')
            ++i;
        else if (dn[i] == ',')
            return i;
    }
    return dn.size();
}

// An empty side returns the other without brackets, so callers can build up from an empty string.
// Further calls nest: "(|(|(cn=a)(samaccountname=a))(mail=a))".
std::string Combine(const char* operatorText, const std::string& a, const std::string& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    return std::string("(") + operatorText + a + b + ")";
}

std::string EscapeValue(const std::string& value)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(value.size());
    for (char c : value)
    {
        if (c == '*' || c == '(' || c == ')' || c == '\\' || c == '\0')
        {
            // Unsigned, because a negative char would give a negative table index. "(" is 0x28 and
            // becomes "\28".
            const auto byte = static_cast<unsigned char>(c);
            out += '\\';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0f];
        }
        else
        {
            out += c;
        }
    }
    return out;
}

GString Fill(const char* pattern, const std::string& escapedValue)
{
    std::string text(pattern);
    // The pattern must contain "%1", or replace throws. It is searched before the value goes in,
    // so a "%1" inside the value stays as it is.
    const size_t at = text.find("%1");
    text.replace(at, 2, escapedValue);
    return ToGString(text, GUTF8Encoding::GetInstance());
}
} // namespace

GBuffer GNLdapCommonNameFromDN(const GBuffer& dn)
{
    const std::string text = ToStdString(dn);
    // A DN without a comma, such as "cn=Anna", gives an empty name. "CN=Smith\, Anna,OU=Staff"
    // gives "Smith, Anna", since the escaped comma does not end the component.
    if (!StartsWithNoCase(text, 0, "cn=") || text.find(',') == std::string::npos)
        return GBuffer();
    constexpr size_t kPrefixLength = 3;
    const size_t end = ComponentEnd(text, kPrefixLength);
    return ToGBuffer(UnescapeDNValue(text.substr(kPrefixLength, end - kPrefixLength)));
}

GBuffer GNLdapLogonName(const GBuffer& dn, const GBuffer& userPrincipalName, const GBuffer& samAccountName,
                        const GBuffer& domain)
{
    if (domain.GetLength() == 0 && userPrincipalName.GetLength() != 0)
        return userPrincipalName;
    const std::string text = ToStdString(dn);
    std::string lower(text);
    for (char& c : lower)
        c = LowerAscii(c);
    // Tested before the domain form, so a DN without "dc=" gets no logon name even when a domain
    // is set.
    if (lower.find("dc=") == std::string::npos)
        return GBuffer();
    if (domain.GetLength() != 0)
        return ToGBuffer(ToStdString(domain) + "\\" + ToStdString(samAccountName));

    // Only whole components count: "dc=" inside another value does not.
    std::string joined;
    for (size_t start = 0; start < text.size();)
    {
        while (start < text.size() && text[start] == ' ')
            ++start;
        const size_t end = ComponentEnd(text, start);
        if (StartsWithNoCase(text, start, "dc="))
        {
            if (!joined.empty())
                joined += '.';
            joined += text.substr(start + 3, end - start - 3);
        }
        start = end + 1;
    }
    // Reached when "dc=" occurs only inside another value, as in "CN=dc=1".
    if (joined.empty())
        return GBuffer();
    return ToGBuffer(ToStdString(samAccountName) + "@" + joined);
}

GString GNLdapOr(const GString& a, const GString& b)
{
    return ToGString(Combine("|", ToStdString(a, GUTF8Encoding::GetInstance()),
                             ToStdString(b, GUTF8Encoding::GetInstance())),
                     GUTF8Encoding::GetInstance());
}

GString GNLdapAnd(const GString& a, const GString& b)
{
    return ToGString(Combine("&", ToStdString(a, GUTF8Encoding::GetInstance()),
                             ToStdString(b, GUTF8Encoding::GetInstance())),
                     GUTF8Encoding::GetInstance());
}

GString GNLdapEscapeFilterValue(const GString& value)
{
    return ToGString(EscapeValue(ToStdString(value, GUTF8Encoding::GetInstance())),
                     GUTF8Encoding::GetInstance());
}

// Persons, common name and account name with "ann" give
// "(&(objectClass=person)(|(cn=*ann*)(samaccountname=*ann*)))". A group of flags that is not set
// drops out, and without any the filter is empty.
GString GNLdapSearchFilter(int flags, const GString& text)
{
    // Escaped before the wildcards are added, so only those act as wildcards: "a*b" becomes
    // "*a\2ab*".
    std::string value = EscapeValue(ToStdString(text, GUTF8Encoding::GetInstance()));
    if ((flags & kGNLdapMatchExact) == 0)
        value = "*" + value + "*";
    std::string objectPart;
    if ((flags & kGNLdapMatchPersons) != 0)
        objectPart = "(objectClass=person)";
    if ((flags & kGNLdapMatchGroups) != 0)
        objectPart = Combine("|", objectPart, "(objectClass=group)");
    std::string attributePart;
    if ((flags & kGNLdapMatchCommonName) != 0)
        attributePart = "(cn=" + value + ")";
    if ((flags & kGNLdapMatchAccountName) != 0)
        attributePart = Combine("|", attributePart, "(samaccountname=" + value + ")");
    if ((flags & kGNLdapMatchMail) != 0)
        attributePart = Combine("|", attributePart, "(mail=" + value + ")");
    return ToGString(Combine("&", objectPart, attributePart), GUTF8Encoding::GetInstance());
}

// The DN's own backslashes are escaped as well: "\," goes into the filter as "\5c,".
GString GNLdapGroupsWithMemberFilter(const GString& dn)
{
    return Fill("(&(member=%1)(objectClass=group))",
                EscapeValue(ToStdString(dn, GUTF8Encoding::GetInstance())));
}

GString GNLdapMembersOfGroupFilter(const GString& dn, bool nested)
{
    return Fill(nested ? "(&(memberOf:1.2.840.113556.1.4.1941:=%1)(objectClass=person))"
                       : "(&(memberOf=%1)(objectClass=person))",
                EscapeValue(ToStdString(dn, GUTF8Encoding::GetInstance())));
}
