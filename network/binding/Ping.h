#pragma once

// The layer's wrapper over the kit's Ping component. It raises no events.

#include "network/binding/GNKitWrapper.h"

class Ping : public GNKitWrapper
{
public:
    Ping();

    int SetPacketSize(int bytes) { return SetInteger(GNKitPing::kPacketSize, bytes); }
    int SetRemoteHost(const char* host) { return SetText(GNKitPing::kRemoteHost, host); }
    int SetTimeout(int seconds) { return SetInteger(GNKitPing::kTimeout, seconds); }
    int PingHost(const char* host) { return CallWithText(GNKitPing::kPingHost, host); }
};
