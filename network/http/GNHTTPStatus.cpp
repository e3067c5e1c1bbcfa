/*
 * Turns what the kit reports into values the client can act on. A status line is split into
 * version, code and reason. For errors, GNHTTPErrorCode first reduces a result and its text to one
 * code, and GNThrowHTTPError then looks up the message through GNHTTPMessageID and the table and
 * throws. The functions keep no state, and the character tests and number conversions are done
 * without the locale-dependent C functions.
 */
#include "network/http/GNHTTPStatus.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GStdStringBridge.h"

#include "foundation/text/GString.h"
#include "network/errors/GNException.h"
#include "network/errors/GNMessageIDs.h"
#include "network/component/GNKitText.h"

#include <charconv>
#include <climits>
#include <cstdint>

namespace
{
// Also a row of kCodes, so the text match in GNHTTPErrorCode leads to the same message as a result
// of 135.
constexpr int kCodeWouldBlock = 135;
constexpr int kCodeTimeout = 301;

struct CodeRange
{
    // Both ends belong to the range; a single code has the same first and last value.
    int mFirst;
    int mLast;
    int mMessageID; // of mFirst; the range follows in order
};

// Searched from the top and the first match wins. The rows are not in numerical order (1119
// follows 107), so a binary search would not work here.
const CodeRange kCodes[] = {
    {100, 100, 10111118},     {101, 101, 10111109},     {102, 102, 10111003},     {104, 104, 10111120},
    {106, 106, 10111121},     {107, 107, 10111122},     {1119, 1119, 10111122},   {109, 109, 10111123},
    {112, 112, 10111124},     {116, 116, 10111125},     {117, 117, 10111126},     {118, 118, 10111105},
    {135, 135, 10111062},     {10035, 10035, 10111062}, {143, 143, 10111106},     {151, 151, 10111145},
    {152, 152, 10111021},     {153, 153, 10111107},     {155, 155, 10111117},     {156, 156, 10111143},
    {201, 201, 10111010},     {211, 211, 10111127},     {212, 212, 10111128},     {213, 213, 10111129},
    {302, 302, 10111119},     {303, 303, 10111188},     {443, 443, 10111189},     {1105, 1105, 10111130},
    {1117, 1117, 10111131},   {1120, 1120, 10111132},   {10004, 10004, 10111116}, {10009, 10009, 10111133},
    {10013, 10013, 10111052}, {10014, 10014, 10111005}, {10022, 10022, 10111030}, {10024, 10024, 10111061},
    {10036, 10071, 10111063}, {10091, 10091, 10111144}, {10092, 10092, 10111099}, {10093, 10093, 10111100},
    {11001, 11004, 10111101},
};

// The six white-space characters of the C locale, compared directly.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

void SkipSpace(std::string_view text, size_t& at)
{
    while (at < text.size() && IsSpace(text[at]))
        ++at;
}

// A decimal integer with an optional sign, read 64-bit and clamped to int;
// false without digits.
bool ReadInteger(std::string_view text, size_t& at, long long& out)
{
    // Works on a copy of the position, so a failed read leaves both at and out as they were.
    size_t pos = at;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    // A sign without a digit after it fails here too.
    if (pos >= text.size() || text[pos] < '0' || text[pos] > '9')
        return false;
    long long value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos)
    {
        // Once another digit might overflow, the remaining digits are stepped over but not added.
        // The value is far beyond int by then, so the clamp below still gives the correct end.
        if (value <= (LLONG_MAX - 9) / 10)
            value = value * 10 + (text[pos] - '0');
    }
    value = negative ? -value : value;
    // For example, 3000000000 becomes 2147483647.
    out = value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : value;
    at = pos;
    return true;
}
} // namespace

bool GNParseHTTPStatusLine(std::string_view line, GNHTTPStatusLine& out)
{
    // A line shorter than five characters gives a shorter substr and simply fails the comparison.
    // The match is case-sensitive.
    if (line.substr(0, 5) != "HTTP/")
        return false;
    size_t at = 5;
    SkipSpace(line, at);
    // from_chars does not accept a leading plus sign, so it is stepped over first.
    if (at < line.size() && line[at] == '+')
        ++at;
    double version = 0;
    const auto parsed = std::from_chars(line.data() + at, line.data() + line.size(), version);
    if (parsed.ec != std::errc())
        return false;
    at = static_cast<size_t>(parsed.ptr - line.data());
    SkipSpace(line, at);
    long long code = 0;
    if (!ReadInteger(line, at, code))
        return false;
    // The negated comparison also refuses NaN, which from_chars can read from text and for which
    // version < 1.0 would be false.
    if (!(version >= 1.0) || code < 100 || code > 599)
        return false;
    SkipSpace(line, at);
    // "HTTP/1.1 200 OK*x" gives the reason "OK"; without a star the rest of the line is taken.
    const size_t star = line.find('*', at);
    const std::string_view reason = line.substr(at, star == std::string_view::npos ? line.npos : star - at);

    // Room for the largest double in fixed notation.
    char text[400];
    const auto formatted = std::to_chars(text, text + sizeof text, version, std::chars_format::fixed, 6);
    // out is first written here, after all checks, so a false return leaves it unchanged.
    out.mVersion.assign(text, formatted.ec == std::errc() ? formatted.ptr : text);
    out.mCode = static_cast<int>(code);
    // With an empty reason only the flag changes and mReason keeps its earlier content, so read
    // mReason only when the flag is true.
    out.mHasReason = !reason.empty();
    if (out.mHasReason)
        out.mReason.assign(reason);
    return true;
}

int GNHTTPErrorCode(int result, std::string_view lastError)
{
    if (result != 0)
        return result;
    // Tested before the brackets, so this wording wins over any number in the text.
    if (lastError.find("Operation would block") != std::string_view::npos)
        return kCodeWouldBlock;
    const size_t open = lastError.find('[');
    if (open == std::string_view::npos)
        return 0;
    const size_t close = lastError.find(']', open + 1);
    if (close == std::string_view::npos)
        return 0;
    const std::string_view inside = lastError.substr(open + 1, close - open - 1);
    size_t at = 0;
    while (at < inside.size() && (inside[at] == ' ' || inside[at] == '\t'))
        ++at;
    // Text after the digits is ignored: "[10061] refused" gives 10061, while "[abc]" has no number
    // and counts as no error.
    long long code = 0;
    if (!ReadInteger(inside, at, code))
        return 0;
    return static_cast<int>(code);
}

int GNHTTPMessageID(int code, bool aborted)
{
    // Decided ahead of the table, because this is the one code whose message depends on the
    // aborted flag.
    if (code == kCodeTimeout)
        return aborted ? kGNMsgCanceled : kGNMsgTimedOut;
    for (const CodeRange& range : kCodes)
    {
        // Inside a range the message moves along with the code: 10061 lies 25 above 10036, so it
        // gives 10111063 + 25 = 10111088.
        if (code >= range.mFirst && code <= range.mLast)
            return range.mMessageID + (code - range.mFirst);
    }
    return kGNMsgInternalNetworkError;
}

void GNThrowHTTPError(int code, bool aborted)
{
    if (code == 0)
        return;
    const int messageID = GNHTTPMessageID(code, aborted);
    if (messageID == kGNMsgInternalNetworkError)
        throw GNException(messageID, ToGString(std::to_string(code), GUTF8Encoding::GetInstance()),
                          GString());
    throw GNException(messageID);
}
