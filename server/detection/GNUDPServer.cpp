#include "server/detection/GNUDPServer.h"

#include "foundation/system/GDumpStream.h"
#include "network/core/GNFactory.h"
#include "network/core/GNFront.h"
#include "network/udp/GNUDPServerImp.h"
#include "network/udp/GNLoopThread.h"

GNUDPServer::GNUDPServer(GNUDPServerCallbacks* callbacks) : mImp(GNGetFactory()->NewUDPServer(callbacks)) {}

GNUDPServer::~GNUDPServer()
{
    Stop();
}

bool GNUDPServer::Listen(int port)
{
    // A second thread would drive the one component from two threads.
    if (mRunning.load(std::memory_order_acquire) || !mImp->Listen(port))
        return false;
    mStop.store(false);
    if (GNStartLoopThread(*this, mRunning))
        return true;
    mImp->Deactivate();
    return false;
}

void GNUDPServer::Stop()
{
    mStop.store(true);
    GNWaitForLoopEnd(mRunning);
    mImp->Deactivate();
}

void GNUDPServer::Run()
{
    // Each turn waits in the component for datagrams, at most a short while.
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
    // The last touch of this object: Stop or the destructor may delete it now.
    mRunning.store(false, std::memory_order_release);
}
