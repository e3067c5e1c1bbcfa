/*
 * Cuts a multipart body into parts and undoes their transfer encoding, working on views of text
 * already in memory. FindBoundary takes the boundary from headers that ReadHeaderBlock collected;
 * SplitMultipart then walks from delimiter to delimiter and reads each part's own headers with the
 * same ReadHeaderBlock. A part records its content as an offset and a length, so the caller has to
 * cut it out of the very same body before passing it to DecodeTransferEncoding. No state is kept
 * between calls.
 */
#include "network/kit/mime/KitMultipart.h"

#include "network/kit/common/KitValues.h"

#include "network/kit/GNKit.h"

#include <strings.h>

namespace gnkit
{
namespace
{
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The first match wins when a header is repeated. The result points into the list, so it holds
// only while the list is unchanged.
const std::string* FindHeader(const std::vector<KitHeaderLine>& headers, std::string_view name)
{
    for (const KitHeaderLine& header : headers)
    {
        if (EqualNoCase(header.mName, name))
            return &header.mValue;
    }
    return nullptr;
}

// Takes the standard and the URL-safe alphabet alike; -1 marks a character the decoder skips.
int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+' || c == '-')
        return 62;
    if (c == '/' || c == '_')
        return 63;
    return -1;
}

// A delimiter line: "--" boundary right after a line end (or at the body's
// start, for the first one), then "--" for the closing one, or blanks and a
// line end. Anything else that holds the boundary text is content.
struct Delimiter
{
    size_t mContentEnd = 0; // where the line end before it begins
    size_t mNext = 0;       // just after its line
    bool mClosing = false;
};

bool ReadDelimiterTail(std::string_view body, size_t after, std::string_view lineEnd, Delimiter& out)
{
    // What follows the closing dashes is not looked at. With the boundary ab, "--ab--x" closes the
    // body, "--ab" with blanks and a line end opens a part, and "--abc" is content.
    if (body.substr(after, 2) == "--")
    {
        out.mClosing = true;
        out.mNext = after + 2;
        return true;
    }
    size_t at = after;
    while (at < body.size() && IsBlank(body[at]))
        ++at;
    if (body.substr(at, lineEnd.size()) != lineEnd)
        return false;
    out.mClosing = false;
    out.mNext = at + lineEnd.size();
    return true;
}

bool FindDelimiter(std::string_view body, std::string_view dashBoundary, std::string_view lineEnd,
                   size_t from, Delimiter& out)
{
    // Only the very start of the body can hold a delimiter with no line end before it. Later
    // searches begin after a delimiter line, so from is then above 0.
    if (from == 0 && body.substr(0, dashBoundary.size()) == dashBoundary &&
        ReadDelimiterTail(body, dashBoundary.size(), lineEnd, out))
    {
        out.mContentEnd = 0;
        return true;
    }
    std::string pattern(lineEnd);
    pattern += dashBoundary;
    for (size_t at = from;;)
    {
        const size_t found = body.find(pattern, at);
        if (found == std::string_view::npos)
            return false;
        if (ReadDelimiterTail(body, found + pattern.size(), lineEnd, out))
        {
            out.mContentEnd = found;
            return true;
        }
        // The boundary text only began a longer line, so the search goes on one byte further.
        at = found + 1;
    }
}
} // namespace

// Collects the headers up to the first blank line, and their raw lines, joined by CR LF, in block.
// On success end is just after the blank line; data without one counts as headers to its end,
// which leaves no content.
bool ReadHeaderBlock(std::string_view data, size_t bound, std::vector<KitHeaderLine>& out, std::string& block,
                     size_t& end)
{
    size_t at = 0;
    while (at < data.size())
    {
        size_t lineEnd = data.find('\n', at);
        const size_t next = lineEnd == std::string_view::npos ? data.size() : lineEnd + 1;
        if (lineEnd == std::string_view::npos)
            lineEnd = data.size();
        std::string_view line = data.substr(at, lineEnd - at);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        at = next;
        if (line.empty())
        {
            end = at;
            return true;
        }
        // Line ends count too: with a bound of 10, nine characters and a line feed still pass. The
        // blank line is handled above, so it may lie beyond the bound.
        if (at > bound)
            return false;
        if (!block.empty())
            block += "\r\n";
        block.append(line);
        // A folded line continues the header before it: the value "x" followed by a line "  y"
        // becomes "x y". With no header before it, the line goes into block only.
        if (IsBlank(line.front()))
        {
            if (!out.empty())
                out.back().mValue.append(" ").append(Trim(line));
            continue;
        }
        KitHeaderLine header;
        if (SplitHeaderLine(line, header))
            out.push_back(std::move(header));
    }
    end = data.size();
    return true;
}

std::string HeaderMainValue(std::string_view value)
{
    const size_t semicolon = value.find(';');
    // Without a semicolon the position is npos, and the whole value is taken.
    return std::string(Trim(value.substr(0, semicolon)));
}

std::string HeaderParameter(std::string_view value, std::string_view name)
{
    size_t at = value.find(';');
    while (at != std::string_view::npos && at < value.size())
    {
        ++at;
        while (at < value.size() && IsBlank(value[at]))
            ++at;
        const size_t equals = value.find('=', at);
        if (equals == std::string_view::npos)
            return std::string();
        const std::string_view key = Trim(value.substr(at, equals - at));
        size_t pos = equals + 1;
        while (pos < value.size() && IsBlank(value[pos]))
            ++pos;
        std::string text;
        if (pos < value.size() && value[pos] == '"')
        {
            for (++pos; pos < value.size() && value[pos] != '"'; ++pos)
            {
                // A backslash makes the next character literal, so a\"b in quotes reads as a"b and
                // does not end the text. A semicolon inside the quotes is kept as well, since the
                // search for the next one starts at the closing quote.
                if (value[pos] == '\\' && pos + 1 < value.size())
                    ++pos;
                text += value[pos];
            }
            at = value.find(';', pos);
        }
        else
        {
            const size_t stop = value.find(';', pos);
            text = std::string(
                Trim(value.substr(pos, stop == std::string_view::npos ? value.npos : stop - pos)));
            at = stop;
        }
        // Compared only after the value has been read, because the position has to move past it
        // either way. The first match wins.
        if (EqualNoCase(key, name))
            return text;
    }
    return std::string();
}

std::string FindBoundary(const std::vector<KitHeaderLine>& headers)
{
    const std::string* type = FindHeader(headers, "Content-Type");
    if (type == nullptr || strncasecmp(HeaderMainValue(*type).c_str(), "multipart/", 10) != 0)
        return std::string();
    // An empty result covers a missing, empty or overlong boundary, and SplitMultipart answers it
    // with kErrorNoBoundary.
    std::string boundary = HeaderParameter(*type, "boundary");
    // RFC 2046: at most 70 characters.
    return boundary.size() <= 70 ? boundary : std::string();
}

int SplitMultipart(std::string_view body, const std::string& boundary, std::vector<KitMultipartPart>& parts)
{
    parts.clear();
    if (boundary.empty())
        return GNKitMIME::kErrorNoBoundary;
    const std::string dashBoundary = "--" + boundary;
    // Bare LF line ends only from a body that has no CR LF at all: in any
    // other body a bare LF before the boundary text is content.
    const std::string_view lineEnd = body.find("\r\n") == std::string_view::npos ? "\n" : "\r\n";
    Delimiter delimiter;
    // Text before the first delimiter is skipped and belongs to no part.
    if (!FindDelimiter(body, dashBoundary, lineEnd, 0, delimiter))
        return GNKitMIME::kErrorNoBoundary;
    while (!delimiter.mClosing)
    {
        const size_t start = delimiter.mNext;
        Delimiter next;
        // A body cut short is no whole body; the parts before the cut stay.
        if (!FindDelimiter(body, dashBoundary, lineEnd, start, next))
            return GNKitMIME::kErrorNoClosingDelimiter;
        if (parts.size() >= static_cast<size_t>(GNKitMIME::kMaxParts))
            return GNKitMIME::kErrorTooManyParts;
        // In "--b", CR LF, CR LF, "hi", CR LF, "--b--" the part starts at 5 and the next
        // delimiter's line end is at 9. The region is 4 bytes, its blank header line takes 2, and
        // the content is 2 bytes at offset 7.
        const std::string_view region = body.substr(start, next.mContentEnd - start);
        KitMultipartPart part;
        size_t headerEnd = 0;
        if (!ReadHeaderBlock(region, GNKitMIME::kMaxPartHeaderBytes, part.mHeaders, part.mHeaderBlock,
                             headerEnd))
            return GNKitMIME::kErrorHeadersTooLarge;
        part.mContentOffset = start + headerEnd;
        part.mContentLength = region.size() - headerEnd;
        // Each header here is optional; the fields of an absent one stay empty.
        if (const std::string* disposition = FindHeader(part.mHeaders, "Content-Disposition"))
        {
            part.mDisposition = HeaderMainValue(*disposition);
            part.mName = HeaderParameter(*disposition, "name");
            part.mFileName = HeaderParameter(*disposition, "filename");
        }
        if (const std::string* type = FindHeader(part.mHeaders, "Content-Type"))
        {
            part.mContentType = HeaderMainValue(*type);
            part.mCharset = HeaderParameter(*type, "charset");
        }
        if (const std::string* encoding = FindHeader(part.mHeaders, "Content-Transfer-Encoding"))
            part.mTransferEncoding = HeaderMainValue(*encoding);
        parts.push_back(std::move(part));
        // The delimiter that ended this part opens the next one. If it is the closing one, the
        // loop stops and the rest of the body is ignored.
        delimiter = next;
    }
    return 0;
}

std::string DecodeTransferEncoding(std::string_view content, std::string_view encoding)
{
    std::string out;
    if (EqualNoCase(encoding, "base64"))
    {
        unsigned int bits = 0;
        int count = 0;
        for (const char c : content)
        {
            const int value = Base64Value(c);
            if (value < 0)
                continue; // line ends, padding and noise
            // Each character adds 6 bits, and a byte leaves once 8 are waiting. For "TWE=", T and
            // W (19, 22) give 1238 with 12 bits; shifted right by 4 that is 77, "M". E then
            // completes 97, "a", and the last 2 bits are dropped. Older bits run off the top of
            // the unsigned value harmlessly.
            bits = (bits << 6) | static_cast<unsigned int>(value);
            count += 6;
            if (count >= 8)
            {
                count -= 8;
                out += static_cast<char>((bits >> count) & 0xFF);
            }
        }
        return out;
    }
    if (EqualNoCase(encoding, "quoted-printable"))
    {
        for (size_t i = 0; i < content.size(); ++i)
        {
            if (content[i] != '=')
            {
                out += content[i];
                continue;
            }
            // "=41" becomes 4 * 16 + 1 = 65, "A". An equals sign followed by neither two hex
            // digits nor a line end is kept as text, so malformed input loses nothing here.
            if (i + 2 < content.size() && HexDigitValue(content[i + 1]) >= 0 &&
                HexDigitValue(content[i + 2]) >= 0)
            {
                out += static_cast<char>(HexDigitValue(content[i + 1]) * 16 + HexDigitValue(content[i + 2]));
                i += 2;
            }
            else if (content.substr(i + 1, 2) == "\r\n")
                i += 2; // a soft line break
            else if (content.substr(i + 1, 1) == "\n")
                i += 1;
            else
                out += '=';
        }
        return out;
    }
    // Any other encoding name, an empty one included, returns the content unchanged.
    return std::string(content);
}
} // namespace gnkit
