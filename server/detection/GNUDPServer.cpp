#include "server/detection/GNUDPServer.h"

#include "foundation/system/GDumpStream.h"
#include "network/component/GNFactory.h"
#include "network/binding/UDP.h"
#include "network/front/GNFront.h"
#include "network/udp/GNUDPServerImp.h"
#include "network/udp/GNLoopThread.h"

GNUDPServer::GNUDPServer(GNUDPServerCallbacks* callbacks) : mImp(GNGetFactory()->NewUDPServer(callbacks)) {}

GNUDPServer::~GNUDPServer()
{
    Stop();
}

namespace
{
// The kit's component keeps the system's text of its last failure.
std::string ComponentError(const GNUDPServerImp& component)
{
    const auto* kit = dynamic_cast<const UDP*>(&component);
    const char* text = kit != nullptr ? kit->GetLastError() : nullptr;
    return text != nullptr && *text != 0 ? text : "unknown error";
}
} // namespace

bool GNUDPServer::Listen(int port)
{
    mListenError.clear();
    // A second thread would drive the one component from two threads.
    if (mRunning.load(std::memory_order_acquire))
    {
        mListenError = "already listening";
        return false;
    }
    if (!mImp->Listen(port))
    {
        mListenError = ComponentError(*mImp);
        return false;
    }
    mStop.store(false);
    if (GNStartLoopThread(*this, mRunning))
        return true;
    mListenError = "no thread could be started";
    mImp->Deactivate();
    return false;
}

void GNUDPServer::Stop()
{
    mStop.store(true);
    // Set first, so that the loop, woken or not yet waiting, sees the stop.
    mImp->Interrupt();
    {
        std::unique_lock<std::mutex> lock(mLoopLock);
        mLoopEnded.wait(lock, [this] { return !mRunning.load(std::memory_order_acquire); });
    }
    mImp->Deactivate();
}

void GNUDPServer::Run()
{
    // Each turn waits in the component for datagrams, at most a short
    // while; Stop interrupts the wait.
    while (!mStop.load())
    {
        try
        {
            mImp->DoEvents();
        }
        catch (...)
        {
            // The failing datagram is dropped; the server keeps answering.
            GDump::LogCurrentException("GNUDPServer::Run");
        }
    }
    // The last touch of this object: once the lock is released, Stop or the
    // destructor may delete it.
    std::lock_guard<std::mutex> lock(mLoopLock);
    mRunning.store(false, std::memory_order_release);
    mLoopEnded.notify_all();
}
