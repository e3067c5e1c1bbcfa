#pragma once

// Runs a UDP server component of the network layer on a detached thread of
// its own, which answers incoming envelopes through the callbacks.

#include "foundation/platform/unix/GThreadBase.h"
#include "foundation/platform/unix/PUNIXThreadImp.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

class GNUDPServerCallbacks;
class GNUDPServerImp;

class GNUDPServer : public GThreadBase<PUNIXThreadImp>
{
public:
    // The network layer must be started. Throws GNException when the kit
    // cannot be loaded.
    explicit GNUDPServer(GNUDPServerCallbacks* callbacks);
    // Stops as Stop does: no datagram is answered once it returns.
    ~GNUDPServer() override;

    // Binds the port (all interfaces) and starts answering. False when the
    // port cannot be bound, the thread cannot start, or it already listens.
    bool Listen(int port);
    // Why the last Listen failed, in the system's words where it has them.
    const std::string& GetListenError() const { return mListenError; }
    // Ends the thread, waits for it, and closes the port.
    void Stop();

    void Run() override;

private:
    std::atomic<bool> mRunning{false};
    std::atomic<bool> mStop{false};
    // The loop clears mRunning under this lock and wakes Stop with it.
    std::mutex mLoopLock;
    std::condition_variable mLoopEnded;
    std::unique_ptr<GNUDPServerImp> mImp;
    std::string mListenError;
};
