#pragma once

// The kit's multipart decoder (RFC 2046 bodies, RFC 7578 form data) over
// bytes in memory; the MIME component maps the file it decodes. Hostile
// input is expected: part count and header sizes are bounded, and nothing
// read here ever becomes a path.

#include "network/kit/http/KitHTTPText.h"

#include <string>
#include <string_view>
#include <vector>

namespace gnkit
{
struct KitMultipartPart
{
    std::string mHeaderBlock; // the part's header lines, "\r\n" between them
    std::vector<KitHeaderLine> mHeaders;
    size_t mContentOffset = 0; // the encoded content within the body
    size_t mContentLength = 0;
    std::string mName;     // the form field's name
    std::string mFileName; // as the sender gave it: a text, never a path
    std::string mContentType;
    std::string mCharset;
    std::string mDisposition;
    std::string mTransferEncoding;
};

// Reads header lines (folded lines joined) up to the blank line that ends
// them. Returns the offset after that blank line, or the data's size when
// none came; false when the block is larger than the bound.
bool ReadHeaderBlock(std::string_view data, size_t bound, std::vector<KitHeaderLine>& out, std::string& block,
                     size_t& end);
// The value before the first ";" and one parameter of a header value
// (quoted or not, names without regard to case); empty when absent.
std::string HeaderMainValue(std::string_view value);
std::string HeaderParameter(std::string_view value, std::string_view name);
// The boundary of a multipart content type among the headers; empty when none.
std::string FindBoundary(const std::vector<KitHeaderLine>& headers);
// Splits the body at its delimiter lines (CR LF line ends, or bare LF ones
// when the body has no CR LF at all); 0 or the code of the failure
// (GNKitMIME::kErrorTooManyParts, kErrorHeadersTooLarge, kErrorNoBoundary,
// kErrorNoClosingDelimiter). A body without its closing delimiter fails and
// leaves the parts that ended before the cut.
int SplitMultipart(std::string_view body, const std::string& boundary, std::vector<KitMultipartPart>& parts);
// The content with its transfer encoding (base64, quoted-printable) undone.
std::string DecodeTransferEncoding(std::string_view content, std::string_view encoding);
} // namespace gnkit
