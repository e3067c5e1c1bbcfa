// Decodes arbitrary bytes as a multipart message that carries its own
// headers, as an uploaded body may arrive. Every part must lie inside the
// body, the limits must hold, and decoding the transfer encodings must stay
// within the part.
//
// Then the same bytes, split at zero bytes into a text and attachments, go
// through the layer's own mail writer: the decoder must give back exactly
// the parts that were written.

#include "foundation/io/GMemoryOutStream.h"
#include "foundation/text/GUTF8Encoding.h"
#include "network/front/GNFront.h"
#include "network/kit/GNKit.h"
#include "network/kit/mime/KitMultipart.h"
#include "network/mail/GNEmailComposer.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace
{
constexpr size_t kMaxAttachments = 8;

std::string gFolder;

void RemoveFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(gFolder, ignored);
}

std::string Bytes(const GBuffer& buffer)
{
    return std::string(buffer.GetData() != nullptr ? buffer.GetData() : "",
                       static_cast<size_t>(buffer.GetLength()));
}

void CheckAnyInput(std::string_view message)
{
    std::vector<gnkit::KitHeaderLine> headers;
    std::string block;
    size_t bodyStart = 0;
    if (!gnkit::ReadHeaderBlock(message, GNKitMIME::kMaxPartHeaderBytes, headers, block, bodyStart))
        return;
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
}

// The writer's message from a text and attachment contents must decode to
// them, byte for byte, with the names it gave.
void CheckOurOwnMessage(std::string_view input)
{
    std::vector<std::string_view> pieces;
    for (size_t start = 0;;)
    {
        const size_t zero = input.find('\0', start);
        if (zero == std::string_view::npos || pieces.size() == kMaxAttachments)
        {
            pieces.push_back(input.substr(start));
            break;
        }
        pieces.push_back(input.substr(start, zero - start));
        start = zero + 1;
    }
    // One piece is an attachment; with more, the first is the text.
    const std::string_view text = pieces.size() > 1 ? pieces.front() : std::string_view();
    if (pieces.size() > 1)
        pieces.erase(pieces.begin());
    const GString body = GString::FromUTF8(text.data(), static_cast<int>(text.size()));
    GTable<GPathName> attachments;
    std::vector<std::string> names;
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        names.push_back("part" + std::to_string(i) + (i % 2 == 0 ? ".bin" : ".pdf"));
        const std::string path = gFolder + "/" + names.back();
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(pieces[i].data(), static_cast<std::streamsize>(pieces[i].size()));
        file.close();
        if (!file)
            return; // no room for the attachment: there is nothing to compare
        attachments.Append(GPathName(GString::FromUTF8(path.c_str())));
    }
    GBuffer out;
    GMemoryOutStream stream(out);
    GString error;
    if (!ComposeEmailMessage(GString("to@example.com"), GString(""), GString("from@example.com"), GString(""),
                             GString("s"), body, attachments, error, stream))
        std::abort();
    const std::string message = Bytes(out);

    std::vector<gnkit::KitHeaderLine> headers;
    std::string block;
    size_t bodyStart = 0;
    if (!gnkit::ReadHeaderBlock(message, GNKitMIME::kMaxPartHeaderBytes, headers, block, bodyStart) ||
        gnkit::FindBoundary(headers) != kGNEmailBoundary)
        std::abort();
    const std::string_view written = std::string_view(message).substr(bodyStart);
    std::vector<gnkit::KitMultipartPart> parts;
    if (gnkit::SplitMultipart(written, kGNEmailBoundary, parts) != 0 || parts.size() != pieces.size() + 1)
        std::abort();
    auto decoded = [&](const gnkit::KitMultipartPart& part)
    {
        return gnkit::DecodeTransferEncoding(written.substr(part.mContentOffset, part.mContentLength),
                                             part.mTransferEncoding);
    };
    if (parts[0].mContentType != "text/plain" ||
        decoded(parts[0]) != Bytes(body.GetBytes(GUTF8Encoding::GetInstance())))
        std::abort();
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        const gnkit::KitMultipartPart& part = parts[i + 1];
        if (decoded(part) != pieces[i] || part.mDisposition != "attachment" ||
            part.mFileName != Bytes(EncodeBase64Text(GString(names[i].c_str()), true)))
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GNInitialize();
    const char* base = std::getenv("TMPDIR");
    gFolder = std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/qc-multipart-XXXXXX";
    if (::mkdtemp(gFolder.data()) == nullptr)
        std::abort();
    std::atexit(RemoveFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CheckAnyInput(input);
    CheckOurOwnMessage(input);
    return 0;
}
