/*
 * Parses response header and status lines and cleans URLs, working on string views without keeping
 * any state. The parsers report a line that does not fit through false or 0, so a caller can pass
 * lines of any kind to them. The two URL functions accept any text and build a new string from it.
 */
#include "network/kit/http/KitHTTPText.h"

#include <cstring>

namespace gnkit
{
namespace
{
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsURLCharacter(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(static_cast<char>(c)))
        return true;
    // strchr also finds the terminating zero of its list, so a zero byte has to be ruled out
    // first.
    return c != 0 && std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr;
}

bool IsHexDigit(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
} // namespace

std::string_view TrimLineEnd(std::string_view line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    return line;
}

// The first colon splits the line, so a value may hold more of them. "Host : a b" gives "Host" and
// "a b", while a line that starts with a blank is refused; out changes only on success.
bool SplitHeaderLine(std::string_view line, KitHeaderLine& out)
{
    line = TrimLineEnd(line);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return false;
    std::string_view name = line.substr(0, colon);
    while (!name.empty() && IsBlank(name.back()))
        name.remove_suffix(1);
    if (name.empty() || IsBlank(name.front()))
        return false;
    // A value never starts or ends with blanks or line-end bytes.
    const auto isSpace = [](char c) { return IsBlank(c) || c == '\r' || c == '\n'; };
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && isSpace(value.front()))
        value.remove_prefix(1);
    while (!value.empty() && isSpace(value.back()))
        value.remove_suffix(1);
    out.mName.assign(name);
    out.mValue.assign(value);
    return true;
}

// In "HTTP/1.1 404 Not Found" the version ends at index 8 and the code starts at 9, giving 404. A
// fourth digit makes the result 0.
int StatusLineCode(std::string_view line)
{
    if (line.substr(0, 5) != "HTTP/")
        return 0;
    size_t at = 5;
    while (at < line.size() && !IsBlank(line[at]))
        ++at;
    while (at < line.size() && IsBlank(line[at]))
        ++at;
    // Three digits, the first not 0.
    if (at + 3 > line.size() || line[at] < '1' || line[at] > '9' || !IsDigit(line[at + 1]) ||
        !IsDigit(line[at + 2]))
        return 0;
    if (at + 3 < line.size() && IsDigit(line[at + 3]))
        return 0;
    return (line[at] - '0') * 100 + (line[at + 1] - '0') * 10 + (line[at + 2] - '0');
}

std::string EncodeURL(std::string_view url)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(url.size());
    for (size_t i = 0; i < url.size(); ++i)
    {
        // The unsigned type keeps the shift below within 0 to 15 for bytes above 0x7F. "a b%20%zz"
        // becomes "a%20b%20%25zz".
        const unsigned char c = static_cast<unsigned char>(url[i]);
        // A "%" that starts no escape is a byte of its own.
        const bool isEscape =
            c == '%' && i + 2 < url.size() && IsHexDigit(url[i + 1]) && IsHexDigit(url[i + 2]);
        if (IsURLCharacter(c) && (c != '%' || isEscape))
        {
            out += static_cast<char>(c);
            continue;
        }
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 0x0F];
    }
    return out;
}

std::string WithoutURLCredentials(std::string_view text)
{
    std::string out;
    size_t at = 0;
    for (;;)
    {
        const size_t scheme = text.find("://", at);
        if (scheme == std::string_view::npos)
            break;
        const size_t authority = scheme + 3;
        // The authority ends at a path, query, quote or blank, and also at a zero byte, which
        // strchr matches as its terminator.
        size_t end = authority;
        while (end < text.size() && std::strchr("/?# \t\r\n'\"<>", text[end]) == nullptr)
            ++end;
        const size_t userEnd = text.substr(authority, end - authority).rfind('@');
        out.append(text.substr(at, authority - at));
        if (userEnd != std::string_view::npos)
            at = authority + userEnd + 1;
        else
            at = authority;
    }
    out.append(text.substr(at));
    return out;
}
} // namespace gnkit
