// Any text as a search value: the escaped value must unescape to the text
// itself, and every filter built around it must keep its parentheses
// balanced, so that no value can change a filter's structure.

#include "foundation/core/GBasicFramework.h"
#include "foundation/text/GStdStringBridge.h"
#include "foundation/text/GUTF8Encoding.h"
#include "network/ldap/GNLdapNames.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
int Hex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    std::abort();
}

std::string Unescape(const std::string& escaped)
{
    std::string out;
    for (size_t i = 0; i < escaped.size(); ++i)
    {
        const char c = escaped[i];
        if (c == '*' || c == '(' || c == ')' || c == '\0')
            std::abort();
        if (c != '\\')
        {
            out += c;
            continue;
        }
        if (i + 2 >= escaped.size())
            std::abort();
        out += static_cast<char>(Hex(escaped[i + 1]) * 16 + Hex(escaped[i + 2]));
        i += 2;
    }
    return out;
}

// Parentheses outside escapes balance and never close more than opened.
void CheckBalanced(const std::string& filter)
{
    int depth = 0;
    for (size_t i = 0; i < filter.size(); ++i)
    {
        if (filter[i] == '\\')
            i += 2;
        else if (filter[i] == '(')
            ++depth;
        else if (filter[i] == ')' && --depth < 0)
            std::abort();
    }
    if (depth != 0)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GBasicFramework::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const int flags = data[0];
    const GString text =
        GString::FromUTF8(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    const std::string plain = ToStdString(text, GUTF8Encoding::GetInstance());

    if (Unescape(ToStdString(GNLdapEscapeFilterValue(text), GUTF8Encoding::GetInstance())) != plain)
        std::abort();
    CheckBalanced(ToStdString(GNLdapSearchFilter(flags, text), GUTF8Encoding::GetInstance()));
    CheckBalanced(ToStdString(GNLdapGroupsWithMemberFilter(text), GUTF8Encoding::GetInstance()));
    CheckBalanced(
        ToStdString(GNLdapMembersOfGroupFilter(text, (flags & 1) != 0), GUTF8Encoding::GetInstance()));
    return 0;
}
