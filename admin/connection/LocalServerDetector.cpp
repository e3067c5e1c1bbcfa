/*
 * Turns each UDP message into a log line and, if it parses as a detection reply, a port in the
 * caller's list. The port is not checked here; DetectServer does that.
 */
#include "admin/connection/LocalServerDetector.h"

#include "protocol/management/detection/GCVADetectionReply.h"

#include "foundation/core/GBuffer.h"
#include "foundation/core/GRangeList.h"
#include "foundation/system/GDumpStream.h"

bool LocalServerDetector::HandleMessage(const GNUDPMessage& message)
{
    int length = 0;
    const std::vector<char> payload = message.GetPayload(length);
    const GBuffer text(payload.data(), length);
    {
        using GDump::gDump;
        GDump::LevelScope level(5);
        gDump << "Received message: " << text.GetCString() << std::endl;
    }
    GCVADetectionReply reply;
    if (reply.Parse(text))
        mPorts->Add(reply.mPort);
    return false;
}
