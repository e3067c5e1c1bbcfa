#include "network/udp/GNUDPClient.h"

#include "foundation/system/GDumpStream.h"
#include "network/component/GNFactory.h"
#include "network/udp/GNRingDatagram.h"
#include "network/udp/GNUDPClientImp.h"
#include "network/udp/GNLoopThread.h"

namespace
{
// The client whose send loop runs on this thread, if any.
thread_local const GNUDPClient* tLoopClient = nullptr;
} // namespace

GNUDPClient::GNUDPClient(unsigned int localPort, const GBuffer& remoteHost, unsigned int remotePort,
                         int timeoutSeconds, GNUDPClientCallbacks* callbacks)
    : mTimeoutSeconds(timeoutSeconds),
      mImp(GNGetFactory()->NewUDPClient(this, static_cast<int>(localPort), remoteHost,
                                        static_cast<int>(remotePort), callbacks))
{
}

GNUDPClient::~GNUDPClient()
{
    Stop();
}

bool GNUDPClient::Start(const GNUDPMessage& message)
{
    if (mRunning.load(std::memory_order_acquire))
        return false;
    mDatagram = MakeRingDatagram(message);
    return Start();
}

bool GNUDPClient::Start()
{
    // A second loop on one component would drive it from two threads.
    if (mRunning.load(std::memory_order_acquire) || !mImp->Activate())
        return false;
    mStop.store(false);
    mStartTime = std::chrono::steady_clock::now();
    if (GNStartLoopThread(*this, mRunning))
        return true;
    mImp->Deactivate();
    return false;
}

void GNUDPClient::Stop()
{
    mStop.store(true);
    if (tLoopClient == this)
        return;
    GNWaitForLoopEnd(mRunning);
    mImp->Deactivate();
}

bool GNUDPClient::IsActive()
{
    return mImp->IsActive();
}

void GNUDPClient::Run()
{
    tLoopClient = this;
    // The steady clock: a wall clock set back must not prolong the loop.
    long long last = -1;
    for (;;)
    {
        const long long now =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - mStartTime)
                .count();
        if (mStop.load() || now >= mTimeoutSeconds)
            break;
        try
        {
            if (now > last)
                mImp->Send(mDatagram.GetData(), mDatagram.GetLength());
            mImp->DoEvents();
        }
        catch (...)
        {
            // A failing callback loses its datagram, not the program.
            GDump::LogCurrentException("GNUDPClient::Run");
        }
        last = now;
    }
    try
    {
        mImp->Deactivate();
    }
    catch (...)
    {
        GDump::LogCurrentException("GNUDPClient::Run");
    }
    tLoopClient = nullptr;
    // The last touch of this object: once it is seen, Stop or the destructor
    // may delete the component and the client.
    mRunning.store(false, std::memory_order_release);
}
