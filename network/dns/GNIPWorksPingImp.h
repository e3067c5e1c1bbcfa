#pragma once

// The ping over the kit's Ping component: a new component for every call,
// so one object may serve several threads at once.

#include "network/dns/GNPingImp.h"

class GNIPWorksPingImp : public GNPingImp
{
public:
    bool Ping(const GBuffer& host, int timeoutSeconds, int packetSize) override;
};
