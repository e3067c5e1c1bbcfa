/*
 * Starts the servers on a second thread while the main thread turns its run loop. Run brings up
 * the management server, the synchronisation server and the detector in that order, then stops the
 * loop the main thread waits in. A failure crosses to the main thread through mFailed and
 * mFailure, which mLock guards.
 */
#include "server/app/GCVSStartUp.h"

#include "foundation/errors/GException.h"
#include "foundation/system/GDumpStream.h"
#include "foundation/text/GStdStringBridge.h"
#include "server/app/GCVToolsLayer.h"
#include "server/core/GService.h"
#include "server/core/platform/PLinuxService.h"
#include "server/detection/PLinuxCVTServerDetectorReply.h"
#include "server/soap/SoapServerFactory.h"

namespace
{
// Hands the server to the tools layer and starts it; returns its port.
int StartServer(std::unique_ptr<GssSoapServerBase> made, void (*hand)(std::unique_ptr<GssSoapServerBase>),
                GssSoapServerBase* (*get)(), std::function<void()> notifier)
{
    // Set before Start, so that an accept loop failing at once already finds its notifier.
    made->SetFailureNotifier(std::move(notifier));
    hand(std::move(made));
    // The move has emptied made, so the server is fetched back from its new owner.
    GssSoapServerBase* server = get();
    server->Start();
    // Asked after Start, as the list may offer several ports.
    return server->GetPort();
}

void RaiseStoredFailure(GssSoapServerBase* server)
{
    if (server != nullptr)
        server->RaiseStoredFailure();
}
} // namespace

// Keeps references to the service and both port lists, so the caller must keep these alive longer
// than this object.
GCVSStartUp::GCVSStartUp(GService& service, const GRangeList& managePorts, const GRangeList& syncPorts,
                         std::string adminGroup)
    : mService(service), mManagePorts(managePorts), mSyncPorts(syncPorts), mAdminGroup(std::move(adminGroup))
{
}

GCVSStartUp::~GCVSStartUp()
{
    // Destroying a std::thread that is still joinable would end the process through
    // std::terminate.
    WaitUntilDone();
}

void GCVSStartUp::Start()
{
    mThread = std::thread([this] { Run(); });
}

void GCVSStartUp::WaitUntilDone()
{
    // False before Start and after the first join, so the destructor may wait again after
    // RunServer has.
    if (mThread.joinable())
        mThread.join();
}

bool GCVSStartUp::TakeFailure(std::string& outMessage)
{
    std::lock_guard<std::mutex> lock(mLock);
    outMessage = mFailure;
    return mFailed;
}

void GCVSStartUp::Run()
{
    // A failed server ends the run at the main thread's next tick.
    auto stopRun = [this] { mService.Stop(); };
    try
    {
        const int managePort =
            StartServer(MakeAppSoapServer(mManagePorts, mAdminGroup, &GCVToolsLayer::GetManagerServices),
                        &GCVToolsLayer::SetAppSoapServer, &GCVToolsLayer::GetAppSoapServer, stopRun);
        GDump::gDump << " - Application soap server started (127.0.0.1:" << managePort << ")" << std::endl;
        const int syncPort =
            StartServer(MakeClientSoapServer(mSyncPorts, &GCVToolsLayer::GetSynchronizeServices),
                        &GCVToolsLayer::SetClientSoapServer, &GCVToolsLayer::GetClientSoapServer, stopRun);
        GDump::gDump << " - Client soap server started (:" << syncPort << ")" << std::endl;
        GCVToolsLayer::StartServerDetector(PLinuxCVTServerDetectorReply::kDetectionPort);
    }
    catch (const GException& exception)
    {
        // The steps after the failed one are skipped; a server already handed over stays with the
        // tools layer, whose teardown stops it.
        std::lock_guard<std::mutex> lock(mLock);
        mFailed = true;
        mFailure = ToReadableUTF8(exception.GetMessageText());
    }
    catch (const std::exception& exception)
    {
        std::lock_guard<std::mutex> lock(mLock);
        mFailed = true;
        mFailure = exception.what();
    }
    // Comes after the failure is stored, and on the failure path too, or the main thread would
    // stay in its first loop.
    mService.GetPlatform().StopRunLoop();
}

void GCVSStartUp::RaiseServerFailures()
{
    // When both servers have failed, the exception from this one leaves first and the other is not
    // reached.
    RaiseStoredFailure(GCVToolsLayer::GetClientSoapServer());
    RaiseStoredFailure(GCVToolsLayer::GetAppSoapServer());
}
