#pragma once

// Collects the ports that servers announce in answer to the detection
// request. Runs on the UDP client's thread; the list is read only after the
// client is gone.

#include "network/udp/GNUDPClientCallbacks.h"

class GRangeList;

class LocalServerDetector : public GNUDPClientCallbacks
{
public:
    explicit LocalServerDetector(GRangeList* ports) : mPorts(ports) {}

    // Logs the payload at level 5 and keeps the port of a detection reply.
    // Always false: the client listens until its time-out.
    bool HandleMessage(const GNUDPMessage& message) override;

private:
    GRangeList* mPorts;
};
