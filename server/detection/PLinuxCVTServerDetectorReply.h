#pragma once

// The detection responder on a UDP port of its own thread.

#include "network/udp/GNUDPServerCallbacks.h"
#include "server/detection/GCVTServerDetectorReply.h"
#include "server/detection/GNUDPServer.h"

class PLinuxCVTServerDetectorReply : public GNUDPServerCallbacks, public GCVTServerDetectorReply
{
public:
    // The detection port of the system.
    static constexpr int kDetectionPort = 45100;

    // Listens at once; GException 2450 naming the port and the system's
    // error when the port cannot be bound. The network layer must be
    // started.
    PLinuxCVTServerDetectorReply(int port, PortSource managementPort, PortSource synchronisationPort);
    // No datagram is answered once it returns.
    ~PLinuxCVTServerDetectorReply() override;

    bool HandleReply(const GNUDPMessage& request, GNUDPMessage& reply) override;

private:
    GNUDPServer mServer;
};
