// Reads arbitrary datagram payloads as detection request and reply texts, as
// the server and the application do. Parsing never throws, and a text that
// parses writes a text that parses back to the same record.

#include "protocol/management/detection/DetectionText.h"
#include "protocol/management/detection/GCVADetectionReply.h"
#include "protocol/management/detection/GCVADetectionRequest.h"

#include "foundation/core/GBasicFramework.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GBasicFramework::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const GBuffer text(data, static_cast<int>(size));

    GCVADetectionReply reply;
    if (reply.Parse(text))
    {
        if (reply.mPort <= 0)
            std::abort();
        GCVADetectionReply again;
        if (!again.Parse(reply.ToText()) || again.mPort != reply.mPort)
            std::abort();
    }

    GCVADetectionRequest request(false);
    if (request.Parse(text))
    {
        if (request.mMajor <= 0 || request.mMinor < 0)
            std::abort();
        GCVADetectionRequest again(false);
        if (!again.Parse(request.ToText()) || again.mMajor != request.mMajor ||
            again.mMinor != request.mMinor)
            std::abort();
    }

    // The parser with the text's own first piece as tag always accepts.
    GHashTable<GBuffer, GString> pairs;
    int end = text.FindChar(kDetectionFieldSeparator);
    GBuffer tag = text.Mid(0, end < 0 ? -1 : end);
    if (tag.GetLength() > 0 && !ParseDetectionText(text, tag, pairs))
        std::abort();
    return 0;
}
