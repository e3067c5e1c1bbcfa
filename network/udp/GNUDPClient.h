#pragma once

// Sends one envelope once a second until a reply is accepted, Stop is
// called, or the timeout runs out. The send loop runs on a detached thread
// of its own, on which the callbacks run too.

#include "foundation/core/GBuffer.h"
#include "foundation/platform/unix/GThreadBase.h"
#include "foundation/platform/unix/PUNIXThreadImp.h"
#include "network/udp/GNUDPMessage.h"

#include <atomic>
#include <chrono>
#include <memory>

class GNUDPClientCallbacks;
class GNUDPClientImp;

class GNUDPClient : public GThreadBase<PUNIXThreadImp>
{
public:
    // The network layer must be started: the component comes from its
    // factory. Throws GNException when the kit cannot be loaded.
    GNUDPClient(unsigned int localPort, const GBuffer& remoteHost, unsigned int remotePort,
                int timeoutSeconds, GNUDPClientCallbacks* callbacks);
    // Stops as Stop does, so the send loop has ended when it returns.
    ~GNUDPClient() override;

    // Stores the message's envelope and starts. False when the local port
    // cannot be bound, the thread cannot be started, or the client runs.
    bool Start(const GNUDPMessage& message);
    // Starts with the envelope stored before.
    bool Start();
    // Ends the send loop and waits for it. On the send thread itself (from a
    // callback) it only asks the loop to end.
    void Stop();
    // The component's active flag: false once the send loop has ended.
    bool IsActive();

    void Run() override;

private:
    std::atomic<bool> mRunning{false};
    std::atomic<bool> mStop{false};
    GBuffer mDatagram;
    int mTimeoutSeconds;
    std::chrono::steady_clock::time_point mStartTime;
    std::unique_ptr<GNUDPClientImp> mImp;
};
