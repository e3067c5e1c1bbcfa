#pragma once

// The kit's UDP component: one IPv4 datagram socket on all interfaces.
// Event processing waits in poll(2) for at most SelectWaitMillis and then
// reads at most kMaxDatagramsPerCall whole datagrams, so no call spins and
// none runs unbounded however fast datagrams arrive.

#include "network/kit/common/KitComponent.h"

#include <atomic>
#include <string>
#include <vector>

namespace gnkit
{
class KitUDP : public KitComponent
{
public:
    KitUDP(GNKitEventSink sink, void* object);
    ~KitUDP() override;

    void* Get(int property, int index, int* outLength, int64_t* outValue64) override;
    int Set(int property, int index, const void* value, int length) override;
    int Do(int method, int paramCount, void* params[], int lengths[], int64_t* outValue64) override;

private:
    int Activate();
    void Deactivate();
    int Configure(const char* text);
    int DoEvents();
    int Send(const char* data, int length);
    int ResolveRemote(void* outAddress);

    // Read from any thread (the owner polls it while another thread works).
    std::atomic<bool> mActive{false};
    int mSocket = -1;
    int mLocalPort = 0;
    std::string mRemoteHost;
    int mRemotePort = 0;
    bool mShareLocalPort = false;
    int mSelectWaitMillis = GNKitUDP::kDefaultSelectWaitMillis;
    std::vector<char> mDatagram;
};
} // namespace gnkit
