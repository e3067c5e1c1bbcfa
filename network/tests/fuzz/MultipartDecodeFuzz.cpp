// Decodes arbitrary bytes as a multipart message that carries its own
// headers, as an uploaded body may arrive. Every part must lie inside the
// body, the limits must hold, and decoding the transfer encodings must stay
// within the part.

#include "network/kit/GNKit.h"
#include "network/kit/mime/KitMultipart.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view message(reinterpret_cast<const char*>(data), size);
    std::vector<gnkit::KitHeaderLine> headers;
    std::string block;
    size_t bodyStart = 0;
    if (!gnkit::ReadHeaderBlock(message, GNKitMIME::kMaxPartHeaderBytes, headers, block, bodyStart))
        return 0;
    if (bodyStart > message.size())
        std::abort();
    const std::string_view body = message.substr(bodyStart);
    std::vector<gnkit::KitMultipartPart> parts;
    std::string boundary = gnkit::FindBoundary(headers);
    if (boundary.empty())
        boundary = "b"; // still split: the splitter sees every input
    gnkit::SplitMultipart(body, boundary, parts);
    if (parts.size() > static_cast<size_t>(GNKitMIME::kMaxParts))
        std::abort();
    for (const gnkit::KitMultipartPart& part : parts)
    {
        if (part.mContentOffset > body.size() || part.mContentLength > body.size() - part.mContentOffset)
            std::abort();
        const std::string_view content = body.substr(part.mContentOffset, part.mContentLength);
        const std::string decoded = gnkit::DecodeTransferEncoding(content, part.mTransferEncoding);
        if (decoded.size() > content.size())
            std::abort();
    }
    return 0;
}
