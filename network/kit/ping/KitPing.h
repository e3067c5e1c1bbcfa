#pragma once

// The kit's Ping component: one echo request to an IPv4 host and a bounded
// wait for its reply. Other packets the socket sees (replies to other pings,
// other hosts, damaged packets) are ignored until the time-out.

#include "network/kit/common/KitComponent.h"
#include "network/kit/ping/KitIcmpEcho.h"

#include <chrono>
#include <string>

namespace gnkit
{
class KitPing : public KitComponent
{
public:
    KitPing(GNKitEventSink sink, void* object);

    void* Get(int property, int index, int* outLength, int64_t* outValue64) override;
    int Set(int property, int index, const void* value, int length) override;
    int Do(int method, int paramCount, void* params[], int lengths[], int64_t* outValue64) override;

    // An ICMP socket: a datagram one when allowed, else a raw one (outRaw).
    // -1 with errno set when neither may be opened.
    static int OpenSocket(bool& outRaw);
    // Waits on the socket until the reply to the request arrives (0) or the
    // deadline passes (the time-out code); reads at most what is waiting.
    static int WaitForReply(int socketFD, bool raw, const EchoRequest& request,
                            std::chrono::steady_clock::time_point deadline);

private:
    int PingHost(const char* host);

    int mPacketSize = GNKitPing::kDefaultPacketSize;
    int mTimeoutSeconds = GNKitPing::kDefaultTimeoutSeconds;
    std::string mHost;
};
} // namespace gnkit
