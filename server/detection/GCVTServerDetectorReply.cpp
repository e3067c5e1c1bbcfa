#include "server/detection/GCVTServerDetectorReply.h"

#include "foundation/core/GBuffer.h"
#include "foundation/system/GDumpStream.h"
#include "network/udp/GNUDPMessage.h"
#include "protocol/management/detection/GCVADetectionReply.h"
#include "protocol/management/detection/GCVADetectionRequest.h"
#include "server/detection/GCVCDetectionReply.h"
#include "server/detection/GCVCDetectionRequest.h"

#include <string>

namespace
{
// The payload goes to the log as one line: control bytes from the network
// must not forge further lines.
std::string LogSafe(const char* data, int length)
{
    std::string text(data, static_cast<size_t>(length));
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return text;
}

int ReadPort(const GCVTServerDetectorReply::PortSource& source)
{
    return source ? source() : -1;
}
} // namespace

GCVTServerDetectorReply::GCVTServerDetectorReply(int port, PortSource managementPort,
                                                 PortSource synchronisationPort)
    : mPort(port), mManagementPort(std::move(managementPort)),
      mSynchronisationPort(std::move(synchronisationPort))
{
}

GCVTServerDetectorReply::~GCVTServerDetectorReply() = default;

bool GCVTServerDetectorReply::HandleReply(const GNUDPMessage& request, GNUDPMessage& reply)
{
    const int length = request.GetPayloadLength();
    if (length <= 0)
        return false;
    const GBuffer text(request.GetPayloadData(), length);
    GDump::gDump << "GCVTServerDetectorReply::HandleReply (" << LogSafe(request.GetPayloadData(), length)
                 << ")" << std::endl;

    GCVCDetectionRequest desktop(false);
    if (desktop.Parse(text))
    {
        const bool supported = desktop.GetMajor() == GCVCDetectionRequest::kCurrentMajor &&
                               desktop.GetMinor() == GCVCDetectionRequest::kCurrentMinor;
        const GBuffer answer = GCVCDetectionReply(ReadPort(mSynchronisationPort), supported).ToText();
        reply.SetPayload(answer.GetData(), answer.GetLength());
        return true;
    }

    // The same numbers the administration application sends for itself.
    const GCVADetectionRequest own(true);
    GCVADetectionRequest administration(false);
    if (administration.Parse(text) && own.mMajor > 0 && administration.mMajor == own.mMajor &&
        administration.mMinor == own.mMinor)
    {
        const GBuffer answer = GCVADetectionReply(ReadPort(mManagementPort)).ToText();
        reply.SetPayload(answer.GetData(), answer.GetLength());
        return true;
    }
    return false;
}
