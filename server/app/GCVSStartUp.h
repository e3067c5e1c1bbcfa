#pragma once

// The start-up thread of a run: creates and starts both SOAP servers and
// the detection responder, then ends the main thread's first run loop.
// Failures are kept for the main thread, never thrown across the thread.

#include "foundation/core/GRangeList.h"

#include <mutex>
#include <string>
#include <thread>

class GService;

class GCVSStartUp
{
public:
    GCVSStartUp(GService& service, const GRangeList& managePorts, const GRangeList& syncPorts,
                std::string adminGroup);
    // Waits for the thread.
    ~GCVSStartUp();
    GCVSStartUp(const GCVSStartUp&) = delete;
    GCVSStartUp& operator=(const GCVSStartUp&) = delete;

    void Start();
    void WaitUntilDone();
    // The message of the start-up's failure; false when it succeeded.
    bool TakeFailure(std::string& outMessage);
    // Throws what a SOAP server's accept loop stored.
    static void RaiseServerFailures();

private:
    void Run();

    GService& mService;
    const GRangeList& mManagePorts;
    const GRangeList& mSyncPorts;
    const std::string mAdminGroup;
    std::thread mThread;
    std::mutex mLock;
    bool mFailed = false;
    std::string mFailure;
};
