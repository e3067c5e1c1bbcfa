#pragma once

// The kit's UDP component: one IPv4 datagram socket on all interfaces.
// Event processing waits in poll(2) for at most SelectWaitMillis and then
// reads at most kMaxDatagramsPerCall whole datagrams, so no call spins and
// none runs unbounded however fast datagrams arrive. The wait also watches
// an event that Interrupt signals, so that a loop being stopped from
// another thread wakes at once instead of at its time-out.

#include "network/kit/common/KitComponent.h"
#include "network/kit/common/KitSystem.h"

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

    // Safe from any thread: wakes the waiting DoEvents, or the next one.
    void Interrupt();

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
    // An eventfd for Interrupt; -1 when none could be made (then a wait
    // ends at its time-out only). Open for the component's whole life.
    UniqueDescriptor mWake;
    int mLocalPort = 0;
    std::string mRemoteHost;
    int mRemotePort = 0;
    bool mShareLocalPort = false;
    int mSelectWaitMillis = GNKitUDP::kDefaultSelectWaitMillis;
    std::vector<char> mDatagram;
};
} // namespace gnkit
