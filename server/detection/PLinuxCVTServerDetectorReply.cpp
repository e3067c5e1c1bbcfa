#include "server/detection/PLinuxCVTServerDetectorReply.h"

#include "foundation/errors/GCustomException.h"
#include "foundation/system/GDumpStream.h"

#include <string>

namespace
{
constexpr int kGeneralException = 2450;
constexpr int kStartUpLogLevel = 5;
} // namespace

PLinuxCVTServerDetectorReply::PLinuxCVTServerDetectorReply(int port, PortSource managementPort,
                                                           PortSource synchronisationPort)
    : GCVTServerDetectorReply(port, std::move(managementPort), std::move(synchronisationPort)), mServer(this)
{
    // The start-up reports this text as the reason it ends.
    if (!mServer.Listen(port))
        throw GCustomException(kGeneralException, "Could not listen on UDP port " + std::to_string(port) +
                                                      ": " + mServer.GetListenError());
    GDump::LevelScope level(kStartUpLogLevel);
    GDump::gDump << " - PLinuxCVTServerDetectorReply listening on port " << port << std::endl;
}

PLinuxCVTServerDetectorReply::~PLinuxCVTServerDetectorReply()
{
    // The thread calls back into this object: it ends before the members go.
    mServer.Stop();
}

bool PLinuxCVTServerDetectorReply::HandleReply(const GNUDPMessage& request, GNUDPMessage& reply)
{
    return GCVTServerDetectorReply::HandleReply(request, reply);
}
