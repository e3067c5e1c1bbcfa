// Feeds arbitrary bytes to both detection records and to the responder's
// decision: none may throw or crash, and an answer is always one of the
// three forms.

#include "network/udp/GNUDPMessage.h"
#include "server/detection/GCVCDetectionReply.h"
#include "server/detection/GCVCDetectionRequest.h"
#include "server/detection/GCVTServerDetectorReply.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const GBuffer text(data, static_cast<int>(size));
    GCVCDetectionRequest request(false);
    (void)request.Parse(text);
    GCVCDetectionReply reply{GBuffer("fuzz")};
    if (reply.Parse(text) && reply.GetPorts().GetCount() <= 0)
        std::abort();

    GCVTServerDetectorReply responder(
        45100, [] { return 41500; }, [] { return 50905; });
    const GNUDPMessage in(reinterpret_cast<const char*>(data), static_cast<int>(size), -1, 0);
    GNUDPMessage out(-1, 0);
    if (responder.HandleReply(in, out))
    {
        const std::string answer(out.GetPayloadData(), static_cast<size_t>(out.GetPayloadLength()));
        if (answer.rfind("QCVS;", 0) != 0)
            std::abort();
    }
    return 0;
}
